#pragma once
// The window front end as a module (karven-window.so, see
// core/module.h): the program opens it only to show the window, so
// that a headless run and the command-line tools load neither SDL nor the
// display and sound libraries it brings. Includes no SDL header.

#include <cstdint>
#include <memory>

#include "core/module.h"
#include "platform/front_end.h"
#include "platform/speaker.h"
#include "platform/sdl/window_front_end.h"

namespace pc::sdl {

struct WindowModule {
    // Raise the version whenever a member below, or a type it takes, changes.
    KARVEN_MODULE_TABLE(window, 5);
    std::unique_ptr<FrontEnd> (*make_window_front_end)(const WindowOptions& options);
    // The speaker through SDL's audio alone (no window), for a front end
    // that has no sound of its own; null when there is no audio device.
    std::unique_ptr<Speaker> (*open_audio_speaker)();
};

}  // namespace pc::sdl
