#include "platform/pc.h"
#include "platform/sdl/window.h"
#include <SDL2/SDL.h>
#include <png.h>
