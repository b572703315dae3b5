#pragma once
#include "kit/kit.h"
#include "records/rec.h"
