#include "log/log_test_support.h"
  #  include "cards/card.h"
#include "platform/sdl/window.h"
