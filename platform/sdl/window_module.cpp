/*
 * Fills the module's table with the front-end and speaker factories.
 */
#include "platform/sdl/window_module.h"

#include "platform/sdl/sdl_audio.h"

KARVEN_MODULE_ENTRY(window, pc::sdl::WindowModule, &pc::sdl::make_window_front_end, &pc::sdl::open_audio_speaker)
