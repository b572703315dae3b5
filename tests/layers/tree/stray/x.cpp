#include "platform/pc.h"
