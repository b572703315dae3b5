#include "platform/sdl/window_front_end.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "platform/paced_clock.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_keys.h"
#include "platform/sdl/sdl_window.h"
#include "platform/sdl/x11_watch.h"

namespace pc::sdl {

namespace {


constexpr double kFrameMs = 1000.0 / 60.0;  // a changed frame is shown at most this often
constexpr int kKeyWaitSliceMs = 100;
constexpr std::uint32_t kDeviceTailMs = 150;   // sound still in the device's buffers
constexpr std::uint32_t kMaxPlayOutMs = 3000;  // the longest the last tones may keep the program

bool is_enter(SDL_Keycode sym) { return sym == SDLK_RETURN || sym == SDLK_KP_ENTER || sym == SDLK_RETURN2; }

// Time: now_ms() is the program's own clock, paced with real time
// (platform/paced_clock.h); the tones are placed on the audio timeline by it.
class WindowFrontEnd final : public FrontEnd {
public:
    explicit WindowFrontEnd(const WindowOptions& options) : options_(options) {}
    ~WindowFrontEnd() override { shut_down(); }
    WindowFrontEnd(const WindowFrontEnd&) = delete;
    WindowFrontEnd& operator=(const WindowFrontEnd&) = delete;

    bool open_display() override;
    void wait_for_key(const Screen& screen, KeyQueue& keys) override;
    void wait(const Screen& screen, std::uint32_t delay_ms, KeyQueue& keys) override;
    void poll(const Screen& screen, KeyQueue& keys, Polling polling) override;
    std::uint64_t now_ms() const override { return clock_.now_ms(); }
    void set_tone(std::uint32_t freq_hz) override;
    void finish(const Screen& screen, int status) override;
    // A failed print is said in the title until a print goes through.
    void printer_state(bool ok, std::string_view failure) override;

private:
    double real_ms() const { return clock_.real_ms(); }
    double paced_ms() const { return clock_.paced_ms(); }

    bool start_video();
    void pump(KeyQueue& keys);
    void handle(const SDL_Event& event, KeyQueue& keys);
    [[noreturn]] void window_closed();
    void hold_error_screen(const Screen& screen);
    void show_if_due(const Screen& screen, double min_gap_ms);
    void shown_until_now(const Screen& screen);
    void play_out();
    void shut_down();

    WindowOptions options_;
    PacedClock clock_;

    bool sdl_up_ = false;
    std::unique_ptr<SdlWindow> window_;
    std::unique_ptr<X11Watch> x11_watch_;  // outlives the window: its own destruction may draw errors
    std::unique_ptr<SpeakerDevice> speaker_;
    bool closing_ = false;
    double last_shown_ms_ = -1e9;  // real time the window last showed the current frame
};

void WindowFrontEnd::printer_state(bool ok, std::string_view failure) {
    if (!window_) return;
    std::string title = "KAR-VEN";
    if (!ok) title += " — stampa non riuscita: " + std::string(failure);
    window_->set_title(title);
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
    SDL_Event event;
    while (SDL_PollEvent(&event)) handle(event, keys);
    if (x11_watch_ && x11_watch_->gone()) window_closed();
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

void WindowFrontEnd::show_if_due(const Screen& screen, double min_gap_ms) {
    if (real_ms() - last_shown_ms_ < min_gap_ms || !window_->stale(screen)) return;
    window_->present(screen);
    last_shown_ms_ = real_ms();
}

// The program waited with the current frame on show: a poll just after the
// wait need not show it again (the farewell animation wipes its text right
// after each pause; that frame is never meant to be seen).
void WindowFrontEnd::shown_until_now(const Screen& screen) {
    if (!window_->stale(screen)) last_shown_ms_ = real_ms();
}

void WindowFrontEnd::wait_for_key(const Screen& screen, KeyQueue& keys) {
    if (!window_) throw ProgramExit{255};  // no window: no key can ever come
    pump(keys);
    for (;;) {
        show_if_due(screen, 0);
        if (!keys.empty()) break;
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, kKeyWaitSliceMs)) {
            handle(event, keys);
            pump(keys);
        }
    }
    shown_until_now(screen);
    clock_.key_wait_ended();
}

void WindowFrontEnd::wait(const Screen& screen, std::uint32_t delay_ms, KeyQueue& keys) {
    const double until_ms = clock_.begin_delay(delay_ms);
    if (!window_) {
        const double left_ms = until_ms - paced_ms();
        if (left_ms > 0) std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(left_ms));
        return;
    }
    for (;;) {
        pump(keys);
        show_if_due(screen, kFrameMs);
        const double now = paced_ms();
        if (now >= until_ms) break;
        double timeout_ms = until_ms - now;
        if (window_->stale(screen)) timeout_ms = std::min(timeout_ms, last_shown_ms_ + kFrameMs - real_ms());
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, std::max(1, static_cast<int>(std::ceil(timeout_ms))))) handle(event, keys);
    }
    shown_until_now(screen);
}

void WindowFrontEnd::poll(const Screen& screen, KeyQueue& keys, Polling) {
    if (!window_) return;
    pump(keys);
    show_if_due(screen, kFrameMs);
}

void WindowFrontEnd::set_tone(std::uint32_t freq_hz) {
    if (speaker_) speaker_->set_tone(clock_.now_ms(), freq_hz);
}

void WindowFrontEnd::finish(const Screen& screen, int status) {
    if (status == 1 && !closing_ && window_) hold_error_screen(screen);
    if (!closing_) play_out();
    shut_down();
}

// The program ends on its error message (a data file that cannot be
// opened): keep the screen that says so on show until a key or the
// window's close, or the window would vanish before it could be read.
// Keys typed before the message came do not count.
void WindowFrontEnd::hold_error_screen(const Screen& screen) {
    SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);
    KeyQueue ignored;
    try {
        for (;;) {
            show_if_due(screen, 0);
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

// The last tones are still on their way through the audio device; let them
// sound before the device closes, with the window still answering.
void WindowFrontEnd::play_out() {
    if (!speaker_) return;
    const double until_ms = real_ms() + std::min(speaker_->pending_ms() + kDeviceTailMs, kMaxPlayOutMs);
    KeyQueue ignored;
    try {
        while (real_ms() < until_ms) {
            if (window_) pump(ignored);
            SDL_Delay(5);
        }
    } catch (const ProgramExit&) {
        // closed meanwhile: stop at once
    }
}

void WindowFrontEnd::shut_down() {
    speaker_.reset();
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
