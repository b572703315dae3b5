#include "shell/front_ends.h"
