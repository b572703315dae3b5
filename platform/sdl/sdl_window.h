#pragma once
// The window that shows the screen: an SDL window, its renderer and one
// streaming texture the 640x480 frame goes into through the palette,
// scaled by a whole factor and letterboxed in a larger window or full
// screen. Knows what it shows, so an unchanged frame is not sent again.

#include <SDL.h>

#include <memory>
#include <string>

#include "platform/frame.h"
#include "platform/sdl/window_front_end.h"

namespace pc::sdl {

class SdlWindow {
public:
    // Needs SDL's video subsystem up; nullptr when no window can be made.
    static std::unique_ptr<SdlWindow> open(const WindowOptions& options);
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    // The window does not show `screen` (it changed, or the window was
    // exposed, resized or its renderer reset).
    bool stale(const Screen& screen) const;
    void present(const Screen& screen);
    void invalidate() { needs_redraw_ = true; }
    void toggle_fullscreen();
    SDL_Window* sdl_window() const { return window_; }
    void set_title(const std::string& utf8_title);

private:
    SdlWindow() = default;
    // The largest whole factor that fits the desktop; 0 when it is not known.
    static int fitting_scale();

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    Frame shown_frame_{};
    int shown_bkcolor_ = -1;
    bool needs_redraw_ = true;
};

}  // namespace pc::sdl
