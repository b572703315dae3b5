#pragma once
#include <SDL.h>
#include "platform/sdl/keys.h"
