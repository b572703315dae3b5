#pragma once
#include "tests/support/run.h"
