#include "platform/terminal/terminal_front_end.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/core/module.h"
#include "platform/real_time_front_end.h"
#include "platform/terminal/picture_module.h"
#include "platform/terminal/terminal_keys.h"
#include "platform/terminal/text_view.h"
#include "platform/terminal/tty.h"

namespace pc::term {

std::optional<TerminalMode> parse_terminal_mode(std::string_view name) {
    if (name == "auto") return TerminalMode::Auto;
    if (name == "sixel") return TerminalMode::Sixel;
    if (name == "kitty") return TerminalMode::Kitty;
    if (name == "text") return TerminalMode::Text;
    return std::nullopt;
}

namespace {

constexpr int kQueryTimeoutMs = 500;  // how long a terminal may take to answer

// Time, waits and pacing as in the window: platform/real_time_front_end.h.
class TerminalFrontEndImpl final : public RealTimeFrontEnd {
public:
    explicit TerminalFrontEndImpl(const TerminalOptions& options) : options_(options) {}
    ~TerminalFrontEndImpl() override { leave(); }
    TerminalFrontEndImpl(const TerminalFrontEndImpl&) = delete;
    TerminalFrontEndImpl& operator=(const TerminalFrontEndImpl&) = delete;

    bool open_display() override;
    bool wants_drawing_records() const override { return mode_ == TerminalMode::Text; }
    void set_tone(std::uint32_t freq_hz) override {
        if (options_.speaker) options_.speaker->set_tone(now_ms(), freq_hz);
    }
    void finish(const FrameView& frame, int status) override;

private:
    bool display_up() const override { return open_; }
    bool stale(const FrameView& frame) override;
    void present(const FrameView& frame) override;
    void input(KeyQueue& keys, int timeout_ms) override { read_keys(keys, timeout_ms); }
    bool while_playing_out(KeyQueue&) override { return exit_signal() == 0; }

    TerminalMode ask_terminal();
    int fitting_scale() const;
    void check_exit() const;
    // Reads what the terminal sent within timeout_ms into `keys`.
    void read_keys(KeyQueue& keys, int timeout_ms);
    void take_decoded(KeyQueue& keys);
    void on_resize();
    void make_picture();
    // Gives the terminal back as it was.
    void leave();

    TerminalOptions options_;

    bool open_ = false;
    TerminalMode mode_ = TerminalMode::Text;
    KeyDecoder decoder_;
    WindowSize size_;
    PixelSize pixels_;  // the text area in pixels, 0 x 0 when unknown
    std::unique_ptr<Picture> picture_;
    std::string picture_error_;  // why the screen is text after all

    // What the terminal shows.
    bool needs_redraw_ = true;
    Frame shown_frame_{};
    int shown_bkcolor_ = -1;
    CellGrid composed_{};
    CellGrid shown_cells_{};
};

// Sends the questions and reads until the answer to the last (Primary
// Device Attributes, which every terminal gives) or the timeout. The
// kitty graphics query is answered only by terminals that speak it.
TerminalMode TerminalFrontEndImpl::ask_terminal() {
    const bool want_kind = options_.mode == TerminalMode::Auto;
    std::string ask;
    if (want_kind) ask += "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
    if (pixels_.width <= 0 || pixels_.height <= 0) ask += "\x1b[14t";
    ask += "\x1b[c";
    write_terminal(ask);
    std::string got;
    const double until = real_ms() + kQueryTimeoutMs;
    std::size_t da = std::string::npos, da_end = std::string::npos;
    while (real_ms() < until) {
        const int left = static_cast<int>(std::ceil(until - real_ms()));
        const ReadResult r = read_terminal(got, std::max(left, 1));
        if (r == ReadResult::Closed || exit_signal()) break;
        da = got.find("\x1b[?");
        while (da != std::string::npos) {
            da_end = got.find_first_not_of("0123456789;", da + 3);
            if (da_end != std::string::npos && got[da_end] == 'c') break;
            da = got.find("\x1b[?", da + 1);
        }
        if (da != std::string::npos && da_end != std::string::npos) break;
    }
    // What else came (keys typed meanwhile, the other replies) goes to the
    // decoder, which keeps the keys and notes the window's size.
    decoder_.feed(got, static_cast<std::uint64_t>(real_ms()));
    if (!want_kind) return options_.mode;
    if (got.find("\x1b_Gi=31;OK") != std::string::npos) return TerminalMode::Kitty;
    if (da != std::string::npos && da_end != std::string::npos) {
        const std::string params = ";" + got.substr(da + 3, da_end - da - 3) + ";";
        if (params.find(";4;") != std::string::npos) return TerminalMode::Sixel;
    }
    return TerminalMode::Text;
}

int TerminalFrontEndImpl::fitting_scale() const {
    if (options_.scale > 0) return options_.scale;
    if (pixels_.width <= 0 || pixels_.height <= 0 || size_.rows <= 0) return 1;
    // One row spare: an image that reached the last row would scroll the screen.
    const int usable_h = pixels_.height - pixels_.height / size_.rows;
    return std::max(1, std::min(pixels_.width / kScreenWidth, usable_h / kScreenHeight));
}

// The encoder from the images' module; without it the screen is shown as
// text, and why is said once the terminal is left.
void TerminalFrontEndImpl::make_picture() {
    std::string error;
    const auto* module = load_module<PictureModule>(error);
    if (!module) {
        mode_ = TerminalMode::Text;
        picture_.reset();
        picture_error_ = error;
        return;
    }
    picture_ = module->make_picture(mode_ == TerminalMode::Sixel ? PictureKind::Sixel : PictureKind::Kitty,
                                    fitting_scale());
}

void TerminalFrontEndImpl::leave() {
    leave_terminal();
    if (picture_error_.empty()) return;
    std::fprintf(stderr, "karven: the terminal shows text: %s\n", picture_error_.c_str());
    picture_error_.clear();
}

bool TerminalFrontEndImpl::open_display() {
    if (open_) return true;
    if (!enter_terminal()) return false;
    open_ = true;
    size_ = window_size();
    pixels_ = size_.pixels;
    mode_ = options_.mode == TerminalMode::Text ? TerminalMode::Text : ask_terminal();
    if (const auto p = decoder_.take_window_pixels()) pixels_ = *p;
    if (mode_ != TerminalMode::Text) make_picture();
    return true;
}

void TerminalFrontEndImpl::check_exit() const {
    if (const int sig = exit_signal()) throw ProgramExit{128 + sig};
}

void TerminalFrontEndImpl::take_decoded(KeyQueue& keys) {
    for (const KeyPress k : decoder_.take(static_cast<std::uint64_t>(real_ms()))) keys.push(k);
    if (const auto p = decoder_.take_window_pixels()) {
        pixels_ = *p;
        on_resize();
    }
}

void TerminalFrontEndImpl::read_keys(KeyQueue& keys, int timeout_ms) {
    if (const auto due = decoder_.deadline()) {
        const double left = static_cast<double>(*due) - real_ms();
        timeout_ms = std::min(timeout_ms, std::max(0, static_cast<int>(std::ceil(left))));
    }
    std::string got;
    const ReadResult r = read_terminal(got, timeout_ms);
    // The terminal went away (the connection dropped): as a hang-up.
    if (r == ReadResult::Closed) throw ProgramExit{128 + 1};
    if (take_resized()) {
        size_ = window_size();
        if (size_.pixels.width > 0) pixels_ = size_.pixels;
        else if (mode_ != TerminalMode::Text) write_terminal("\x1b[14t");
        on_resize();
    }
    decoder_.feed(got, static_cast<std::uint64_t>(real_ms()));
    take_decoded(keys);
    check_exit();
}

void TerminalFrontEndImpl::on_resize() {
    if (picture_ && options_.scale <= 0 && fitting_scale() != picture_->scale()) make_picture();
    needs_redraw_ = true;
}

bool TerminalFrontEndImpl::stale(const FrameView& frame) {
    if (needs_redraw_) return true;
    if (picture_) return frame.screen().bkcolor != shown_bkcolor_ || frame.screen().frame != shown_frame_;
    composed_ = compose_text_view(frame);
    return composed_ != shown_cells_;
}

void TerminalFrontEndImpl::present(const FrameView& frame) {
    std::string out;
    if (needs_redraw_) out += "\x1b[0m\x1b[2J";
    if (picture_) {
        // Kitty keeps every image it was sent: the last one goes first.
        if (mode_ == TerminalMode::Kitty) out += "\x1b_Ga=d,d=A,q=2\x1b\\";
        out += "\x1b[H";
        const Screen& screen = frame.screen();
        out += picture_->encode(screen);
        shown_frame_ = screen.frame;
        shown_bkcolor_ = screen.bkcolor;
    } else {
        if (needs_redraw_) composed_ = compose_text_view(frame);
        out += cell_changes(needs_redraw_ ? nullptr : &shown_cells_, composed_, size_.columns, size_.rows);
        shown_cells_ = composed_;
    }
    needs_redraw_ = false;
    write_terminal(out);
}

void TerminalFrontEndImpl::finish(const FrameView&, int) {
    if (options_.speaker) play_out(options_.speaker->pending_ms());
    leave();
}

}  // namespace

std::unique_ptr<FrontEnd> make_terminal_front_end(const TerminalOptions& options) {
    return std::make_unique<TerminalFrontEndImpl>(options);
}

}  // namespace pc::term
