#pragma once
#include "platform/pc.h"
#include "platform/core/cp437.h"
#include "rec.h"
