#include "kit/kit.h"
#include "cards/card.h"
#include "log/log_test_support.h"
