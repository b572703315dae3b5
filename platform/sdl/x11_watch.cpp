/*
 * Notices that the X server has destroyed the window, from two sources: Xlib errors that name it,
 * and the DestroyNotify events handed to see(). Both set one flag, which gone() reads and which
 * stays set until the next attach(). The state is in globals, not in the object, so only one watch
 * may be attached at a time.
 */
#include "platform/sdl/x11_watch.h"

#ifdef KARVEN_HAVE_X11
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#endif

namespace pc::sdl {

#ifdef KARVEN_HAVE_X11

namespace {

// Xlib's error handler is one per process and takes no context.
Window g_window = 0;
bool g_gone = false;
XErrorHandler g_previous = nullptr;

int on_x_error(Display* display, XErrorEvent* error) {
    if (g_window != 0 && error->resourceid == g_window) {
        // Other errors about the window are swallowed too, but do not mean that it is gone.
        if (error->error_code == BadWindow || error->error_code == BadDrawable) g_gone = true;
        return 0;
    }
    return g_previous ? g_previous(display, error) : 0;
}

}  // namespace

std::unique_ptr<X11Watch> X11Watch::attach(SDL_Window* window) {
    SDL_SysWMinfo info;
    // SDL reads the version to know the layout of info, so it must be set before the call.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    g_window = info.info.x11.window;
    g_gone = false;
    g_previous = XSetErrorHandler(on_x_error);
    // SDL leaves these events off by default; without this see() would get none.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    return std::unique_ptr<X11Watch>(new X11Watch());
}

X11Watch::~X11Watch() {
    // Put back what was there, unless the handler was changed meanwhile.
    const XErrorHandler current = XSetErrorHandler(g_previous);
    if (current != on_x_error) XSetErrorHandler(current);
    g_window = 0;
    g_previous = nullptr;
}

void X11Watch::see(const SDL_Event& event) {
    if (event.type != SDL_SYSWMEVENT || event.syswm.msg->subsystem != SDL_SYSWM_X11) return;
    const XEvent& x = event.syswm.msg->msg.x11.event;
    if (x.type == DestroyNotify && x.xdestroywindow.window == g_window) g_gone = true;
}

bool X11Watch::gone() const { return g_gone; }

#else

std::unique_ptr<X11Watch> X11Watch::attach(SDL_Window*) { return nullptr; }
X11Watch::~X11Watch() = default;
void X11Watch::see(const SDL_Event&) {}
bool X11Watch::gone() const { return false; }

#endif

}  // namespace pc::sdl
