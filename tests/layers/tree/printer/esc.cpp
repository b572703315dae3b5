#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <hamlib/rig.h>
#include "platform/core/cp437.h"
