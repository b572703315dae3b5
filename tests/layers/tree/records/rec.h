#pragma once
#include "platform/pc.h"
#include "rec.h"
