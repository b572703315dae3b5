#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <hamlib/rig.h>
#include "core/cp437.h"
