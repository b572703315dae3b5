#pragma once
#include <cstdint>
#include "platform/pc.h"
