#pragma once
// The window that shows the screen: an SDL window, its renderer and one
// streaming texture the 640x480 frame goes into through the palette,
// scaled by a whole factor and letterboxed in a larger window or full
// screen. Knows which frame it shows (its number, platform/frame_view.h),
// so an unchanged frame is not sent again and a changed one sends only
// the rectangle the machine says changed.

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/frame_view.h"
#include "platform/sdl/window_front_end.h"

namespace pc::sdl {

class SdlWindow {
public:
    // Needs SDL's video subsystem up; nullptr when no window can be made.
    static std::unique_ptr<SdlWindow> open(const WindowOptions& options);
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    // The window does not show the frame's pixels (they changed, or the
    // window was exposed, resized or its renderer reset).
    bool stale(const FrameView& frame) const;
    void present(const FrameView& frame);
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
    std::uint64_t shown_ = 0;  // the frame the texture holds (0: none)
    bool needs_redraw_ = true;
};

}  // namespace pc::sdl
