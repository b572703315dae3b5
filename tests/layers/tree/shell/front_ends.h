#pragma once
#include "platform/sdl/audio_module.h"
