#pragma once
#include "platform/pc.h"
#include "core/cp437.h"
#include "rec.h"
