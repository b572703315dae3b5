#include "platform/sdl/window_front_end.h"

#include <SDL.h>

#include <atomic>
#include <cstring>
#include <optional>
#include <string>

#include "platform/end_signals.h"
#include "platform/real_time_front_end.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_keys.h"
#include "platform/sdl/sdl_window.h"
#include "platform/sdl/x11_watch.h"

namespace pc::sdl {

namespace {

bool is_enter(SDL_Keycode sym) { return sym == SDLK_RETURN || sym == SDLK_KP_ENTER || sym == SDLK_RETURN2; }

// Time, waits and pacing: platform/real_time_front_end.h; the tones are
// placed on the audio timeline by the program's clock.
class WindowFrontEnd final : public RealTimeFrontEnd {
public:
    explicit WindowFrontEnd(const WindowOptions& options) : options_(options), notices_(options.title) {}
    ~WindowFrontEnd() override { shut_down(); }
    WindowFrontEnd(const WindowFrontEnd&) = delete;
    WindowFrontEnd& operator=(const WindowFrontEnd&) = delete;

    bool open_display() override;
    void set_tone(std::uint32_t freq_hz) override;
    void finish(const FrameView& frame, int status) override;
    // The notices in the title (a failed print until a print goes through,
    // a data file waited for, a QSO stored for a few seconds). The
    // printer's come on its thread, the digital-mode listener's on its own;
    // the title changes at the next input taken.
    void notice(Notice kind, std::string_view text) override;

private:
    bool display_up() const override { return window_ != nullptr; }
    bool stale(const FrameView& frame) override { return window_->stale(frame); }
    void present(const FrameView& frame) override { window_->present(frame); }
    void input(KeyQueue& keys, int timeout_ms) override;
    bool while_playing_out(KeyQueue& ignored) override {
        if (window_) pump(ignored);
        return true;
    }

    bool start_video();
    void pump(KeyQueue& keys);
    void handle(const SDL_Event& event, KeyQueue& keys);
    [[noreturn]] void window_closed();
    void hold_error_screen(const FrameView& frame);
    void shut_down();

    WindowOptions options_;

    bool sdl_up_ = false;
    std::unique_ptr<SdlWindow> window_;
    std::unique_ptr<X11Watch> x11_watch_;  // outlives the window: its own destruction may draw errors
    std::unique_ptr<SpeakerDevice> speaker_;
    bool closing_ = false;
    // SIGTERM, SIGHUP and SIGINT end the program at its next wait, as in
    // the terminal, so that what it must say at its end is said.
    std::unique_ptr<EndSignals> end_signals_;
    Notices notices_;
    std::atomic<bool> title_changed_{false};  // from any thread, for the next pump
};

void WindowFrontEnd::notice(Notice kind, std::string_view text) {
    if (notices_.set(kind, text)) title_changed_ = true;
}

bool WindowFrontEnd::open_display() {
    if (window_) return true;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    if (start_video()) window_ = SdlWindow::open(options_);
    if (!window_) {
        shut_down();
        return false;
    }
    x11_watch_ = X11Watch::attach(window_->sdl_window());
    end_signals_ = std::make_unique<EndSignals>();
    SDL_StartTextInput();
    // Without sound the program runs on all the same.
    if (!options_.mute && SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) speaker_ = SpeakerDevice::open();
    return true;
}

// A display the user can see and type into: the X server or Wayland
// compositor the environment names (or the driver SDL_VIDEODRIVER asks
// for). SDL would otherwise fall back to a window nobody sees, and the
// program would wait for keys that can never come.
bool WindowFrontEnd::start_video() {
    if (SDL_Init(0) != 0) return false;
    sdl_up_ = true;
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    bool up = false;
    if (asked && *asked) {
        up = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    } else {
        const struct {
            const char* driver;
            const char* variable;
        } candidates[] = {{"x11", "DISPLAY"}, {"wayland", "WAYLAND_DISPLAY"}};
        for (const auto& c : candidates) {
            const char* value = SDL_getenv(c.variable);
            if (!value || !*value) continue;
            SDL_SetHint(SDL_HINT_VIDEODRIVER, c.driver);
            up = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
            if (up) break;
        }
    }
    if (!up) return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
}

void WindowFrontEnd::pump(KeyQueue& keys) {
    const bool expired = notices_.expire().has_value();
    if ((title_changed_.exchange(false) || expired) && window_) window_->set_title(notices_.title());
    SDL_Event event;
    while (SDL_PollEvent(&event)) handle(event, keys);
    if (x11_watch_ && x11_watch_->gone()) window_closed();
    if (const int sig = EndSignals::take()) {
        closing_ = true;
        throw ProgramExit{128 + sig};
    }
}

void WindowFrontEnd::handle(const SDL_Event& event, KeyQueue& keys) {
    if (x11_watch_) {
        x11_watch_->see(event);
        if (x11_watch_->gone()) window_closed();
    }
    switch (event.type) {
        case SDL_QUIT: window_closed();
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) window_closed();
            window_->invalidate();  // exposed, resized, restored ...
            return;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET: window_->invalidate(); return;
        case SDL_KEYDOWN:
            if (is_enter(event.key.keysym.sym) && (event.key.keysym.mod & KMOD_ALT)) {
                if (!event.key.repeat) window_->toggle_fullscreen();
                return;
            }
            break;
        default: break;
    }
    for (const KeyPress k : key_presses_of(event)) keys.push(k);
}

void WindowFrontEnd::window_closed() {
    closing_ = true;
    throw ProgramExit{0};
}

void WindowFrontEnd::input(KeyQueue& keys, int timeout_ms) {
    SDL_Event event;
    if (timeout_ms > 0 && SDL_WaitEventTimeout(&event, timeout_ms)) handle(event, keys);
    pump(keys);
}

void WindowFrontEnd::set_tone(std::uint32_t freq_hz) {
    if (speaker_) speaker_->set_tone(now_ms(), freq_hz);
}

void WindowFrontEnd::finish(const FrameView& frame, int status) {
    if (status == 1 && !closing_ && window_) hold_error_screen(frame);
    if (!closing_ && speaker_) play_out(speaker_->pending_ms());
    shut_down();
}

// The program ends on its error message (a data file that cannot be
// opened): keep the screen that says so on show until a key or the
// window's close, or the window would vanish before it could be read.
// Keys typed before the message came do not count.
void WindowFrontEnd::hold_error_screen(const FrameView& frame) {
    SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);
    KeyQueue ignored;
    try {
        for (;;) {
            show_if_due(frame, 0);
            SDL_Event event;
            if (!SDL_WaitEventTimeout(&event, kKeyWaitSliceMs)) {
                pump(ignored);
                continue;
            }
            if (event.type == SDL_KEYDOWN && !event.key.repeat) {
                const SDL_Keysym& k = event.key.keysym;
                const bool modifier = k.scancode >= SDL_SCANCODE_LCTRL && k.scancode <= SDL_SCANCODE_RGUI;
                const bool alt_enter = is_enter(k.sym) && (k.mod & KMOD_ALT);
                if (!modifier && !alt_enter) return;
            }
            handle(event, ignored);
        }
    } catch (const ProgramExit&) {
        // closed: the status stays
    }
}

void WindowFrontEnd::shut_down() {
    speaker_.reset();
    end_signals_.reset();
    if (x11_watch_ && x11_watch_->gone()) {
        // Destroyed from outside: SDL would wait for ever for the unmapping
        // of a window that no longer exists. The process ends right after
        // and takes the rest with it.
        if (sdl_up_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        (void)window_.release();
        sdl_up_ = false;
        return;
    }
    window_.reset();
    if (sdl_up_) SDL_Quit();
    sdl_up_ = false;
    x11_watch_.reset();
}

}  // namespace

std::unique_ptr<FrontEnd> make_window_front_end(const WindowOptions& options) {
    return std::make_unique<WindowFrontEnd>(options);
}

}  // namespace pc::sdl
