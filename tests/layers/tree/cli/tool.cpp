#include "records/rec.h"
#include "kit/kit.h"
#include <cairo.h>
#include <zlib.h>
