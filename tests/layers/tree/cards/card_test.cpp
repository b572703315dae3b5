#include "cards/card.h"
#include "platform/sdl/window.h"
#include "tests/support/run.h"
#include <SDL.h>
