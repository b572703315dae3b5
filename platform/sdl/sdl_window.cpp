#include "platform/sdl/sdl_window.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <clocale>

namespace pc::sdl {

namespace {
constexpr int kDecorationPx = 40;  // room for a title bar when choosing the scale
}

std::unique_ptr<SdlWindow> SdlWindow::open(const WindowOptions& options) {
    std::unique_ptr<SdlWindow> w(new SdlWindow());
    const int fits = fitting_scale();
    int scale = options.scale > 0 ? options.scale : std::max(fits, 1);
    if (fits > 0 && scale > fits) {
        SDL_Rect usable{};
        SDL_GetDisplayUsableBounds(0, &usable);
        std::fprintf(stderr, "karven: --scale %d does not fit the %dx%d desktop; using --scale %d\n", scale, usable.w,
                     usable.h, fits);
        scale = fits;
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    w->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  kScreenWidth * scale, kScreenHeight * scale, flags);
    if (!w->window_) return nullptr;
    w->renderer_ = SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_ACCELERATED);
    if (!w->renderer_) w->renderer_ = SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_SOFTWARE);
    if (!w->renderer_) return nullptr;
    // Whole-factor scaling, letterboxed when the window is larger.
    SDL_RenderSetLogicalSize(w->renderer_, kScreenWidth, kScreenHeight);
    SDL_RenderSetIntegerScale(w->renderer_, SDL_TRUE);
    w->texture_ = SDL_CreateTexture(w->renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kScreenWidth,
                                    kScreenHeight);
    if (!w->texture_) return nullptr;
    return w;
}

int SdlWindow::fitting_scale() {
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 0;
    // A usable area of 1920x1080 gives min(1920 / 640, 1040 / 480) = min(3, 2) = 2. A desktop too
    // small for the frame still gives 1, as 0 is kept for an unknown size.
    return std::max(std::min(usable.w / kScreenWidth, (usable.h - kDecorationPx) / kScreenHeight), 1);
}

SdlWindow::~SdlWindow() {
    // Released in the reverse order of creation: the texture belongs to the renderer, the renderer
    // to the window.
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
}

bool SdlWindow::stale(const FrameView& frame) const { return needs_redraw_ || !frame.changed_since(shown_).empty(); }

void SdlWindow::present(const FrameView& frame) {
    const Screen& screen = *frame.screen();
    // Only what changed goes into the texture; all of it after a redraw
    // (the texture may have been lost with the renderer).
    const PixelRect part = needs_redraw_ ? PixelRect::whole() : frame.changed_since(shown_);
    if (!part.empty()) {
        std::array<Uint32, 16> argb{};
        for (int i = 0; i < 16; ++i) {
            const Rgb c = screen.rgb_of_index(i);  // index 0 shows the background colour
            argb[static_cast<std::size_t>(i)] = 0xFF000000u | Uint32{c.r} << 16 | Uint32{c.g} << 8 | Uint32{c.b};
        }
        const SDL_Rect rect{part.x0, part.y0, part.x1 - part.x0 + 1, part.y1 - part.y0 + 1};
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(texture_, &rect, &pixels, &pitch) != 0) return;
        for (int y = part.y0; y <= part.y1; ++y) {
            const std::uint8_t* src = screen.frame.row(y);
            auto* row = reinterpret_cast<Uint32*>(static_cast<std::uint8_t*>(pixels) + (y - part.y0) * pitch);
            for (int x = part.x0; x <= part.x1; ++x) row[x - part.x0] = argb[src[x] & 15u];
        }
        SDL_UnlockTexture(texture_);
    }
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
    shown_ = frame.generation();
    needs_redraw_ = false;
}

void SdlWindow::toggle_fullscreen() {
    // SDL_WINDOW_FULLSCREEN_DESKTOP contains this bit, so the test sees desktop full screen too.
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    needs_redraw_ = true;
}

void SdlWindow::set_title(const std::string& utf8_title) {
    // On X11 the title goes through Xlib's text conversion, which follows
    // the C library's character set: in the "C" locale the program runs in
    // a title with letters beyond ASCII never reaches _NET_WM_NAME. The
    // character set is UTF-8 for the call only.
    const char* now = std::setlocale(LC_CTYPE, nullptr);
    // Copied, because the next setlocale() call may overwrite the string it returned.
    const std::string before = now ? now : "C";
    const bool utf8 = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
    SDL_SetWindowTitle(window_, utf8_title.c_str());
    // Where C.UTF-8 is not available the locale was never changed, and there is nothing to put
    // back.
    if (utf8) std::setlocale(LC_CTYPE, before.c_str());
}

}  // namespace pc::sdl
