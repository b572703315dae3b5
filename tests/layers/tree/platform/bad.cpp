#include "platform/pc.h"
#include "kit/kit.h"
#include "platform/core/cp437.h"
