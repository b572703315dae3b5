#pragma once
#include "platform/sdl/window_front_end.h"
#include <X11/Xlib.h>
