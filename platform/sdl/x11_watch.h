#pragma once
// A window destroyed under the program (xdotool windowclose, a window
// manager or compositor that takes its windows with it) is a close: SDL
// gives no event for it, and every later request on the window draws an X
// error, which Xlib's default handler prints before it ends the process
// with status 1. While a watch is attached, errors about the window are
// taken quietly and its DestroyNotify is seen; gone() then says so, and
// the front end ends the program as for a close. A window that is gone
// must not be destroyed again: SDL would wait for its unmapping for ever.
//
// Without X11 (another video driver, or a build without Xlib) attach()
// gives nullptr and nothing changes.

#include <SDL.h>

#include <memory>

namespace pc::sdl {

class X11Watch {
public:
    static std::unique_ptr<X11Watch> attach(SDL_Window* window);
    ~X11Watch();  // the error handler that was there before is back
    X11Watch(const X11Watch&) = delete;
    X11Watch& operator=(const X11Watch&) = delete;

    // Looks at one event (the X events come as SDL_SYSWMEVENT).
    void see(const SDL_Event& event);
    bool gone() const;

private:
    X11Watch() = default;
};

}  // namespace pc::sdl
