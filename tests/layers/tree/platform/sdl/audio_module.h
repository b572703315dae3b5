#pragma once
#include "platform/sdl/window_front_end.h"
