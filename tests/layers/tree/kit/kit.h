#pragma once
#include "platform/pc.h"
