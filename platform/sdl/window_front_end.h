#pragma once
// The window front end: an SDL2 window titled "KAR-VEN" (or what the
// options say) showing the 640x480 screen scaled by a whole factor, the
// keyboard, and the speaker through SDL audio. The only part of the
// program that includes SDL.

#include <memory>
#include <string>

#include "platform/front_end.h"

namespace pc::sdl {

struct WindowOptions {
    int scale = 0;                  // whole factor; 0: the largest that fits the desktop
    bool fullscreen = false;        // Alt+Enter toggles it too
    bool mute = false;              // the speaker is silent; its timing stays
    std::string title = "KAR-VEN";  // the title bar's, and the base of its notices
};

std::unique_ptr<FrontEnd> make_window_front_end(const WindowOptions& options);

}  // namespace pc::sdl
