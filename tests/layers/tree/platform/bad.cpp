#include "platform/pc.h"
#include "kit/kit.h"
#include "core/cp437.h"
