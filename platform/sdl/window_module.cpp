#include "platform/sdl/window_module.h"

#include "platform/sdl/sdl_audio.h"

extern "C" __attribute__((visibility("default"))) const pc::sdl::WindowModule* karven_window_module() {
    static constexpr pc::sdl::WindowModule table{
        pc::sdl::WindowModule::kVersion,
        &pc::sdl::make_window_front_end,
        &pc::sdl::open_audio_speaker,
    };
    return &table;
}
