#pragma once
#include <SDL.h>
#include "platform/pc.h"
