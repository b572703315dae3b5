#include "platform/pc.h"
#include "kit/kit.h"
