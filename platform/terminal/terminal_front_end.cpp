#include "platform/terminal/terminal_front_end.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>

#include "core/module.h"
#include "platform/real_time_front_end.h"
#include "platform/terminal/messages.h"
#include "platform/terminal/picture_module.h"
#include "platform/terminal/terminal_keys.h"
#include "platform/terminal/terminfo.h"
#include "platform/terminal/text_view.h"
#include "platform/terminal/tty.h"
#include "platform/terminal/viewport.h"

namespace pc::term {

std::optional<TerminalMode> parse_terminal_mode(std::string_view name) {
    if (name == "auto") return TerminalMode::Auto;
    if (name == "sixel") return TerminalMode::Sixel;
    if (name == "kitty") return TerminalMode::Kitty;
    if (name == "text") return TerminalMode::Text;
    return std::nullopt;
}

namespace {

// A terminal that gives no size (0 x 0) is as large as COLUMNS and LINES say.
WindowSize sized(WindowSize w) {
    const TerminalCells c = usable_size(w.columns, w.rows, std::getenv("COLUMNS"), std::getenv("LINES"));
    w.columns = c.columns;
    w.rows = c.rows;
    return w;
}

constexpr int kQueryTimeoutMs = 500;         // how long a terminal may take to answer
constexpr double kFrameAckTimeoutMs = 2000;  // the longest an image waits for the one before
constexpr double kSlowFrameMs = 500;         // in auto, images that take longer give way to text
constexpr int kSlowFramesForText = 2;        // ... when this many in a row do

// Time, waits and pacing as in the window: platform/real_time_front_end.h.
class TerminalFrontEndImpl final : public RealTimeFrontEnd {
public:
    explicit TerminalFrontEndImpl(const TerminalOptions& options) : options_(options) {}
    ~TerminalFrontEndImpl() override { leave(); }
    TerminalFrontEndImpl(const TerminalFrontEndImpl&) = delete;
    TerminalFrontEndImpl& operator=(const TerminalFrontEndImpl&) = delete;

    bool open_display() override;
    // Images may give way to text mid-screen (a slow link in auto, a window
    // made too small), and the text view then needs the records of what the
    // screen drew before: asked once, so always.
    FrameNeeds frame_needs() const override { return {.pixels = true, .drawing_records = true}; }
    void set_tone(std::uint32_t freq_hz) override {
        if (options_.speaker) options_.speaker->set_tone(now_ms(), freq_hz);
    }
    void finish(const FrameView& frame, int status) override;
    // As the window's title bar: a failed print until one goes through, a
    // data file waited for, a QSO stored for a few seconds. They come from
    // any thread (the printer's, the digital-mode listener's), and are
    // written at once, in one write of their own (tty.h).
    void notice(Notice kind, std::string_view text) override {
        if (notices_.set(kind, text)) write_notices();
    }

private:
    bool display_up() const override { return open_; }
    bool stale(const FrameView& frame) override;
    void present(const FrameView& frame) override;
    void input(KeyQueue& keys, int timeout_ms) override;
    // An image is on its way: the next waits for the terminal's answer.
    bool ready() const override { return !awaiting_frame_ack(); }
    bool while_playing_out(KeyQueue&) override { return exit_signal() == 0; }

    TerminalMode ask_terminal();
    int fitting_scale() const;
    // One row spare: an image that reached the last row would scroll the screen.
    int usable_height() const { return pixels_.height - pixels_.height / std::max(size_.rows, 1); }
    bool image_fits() const;
    CellSize cell() const;
    // How long an image took to reach the terminal and be answered.
    void frame_took(double ms);
    void check_exit() const;
    // Reads what the terminal sent within timeout_ms into `keys`.
    void read_keys(KeyQueue& keys, int timeout_ms);
    void take_decoded(KeyQueue& keys);
    void on_resize();
    void make_picture();
    // The text view: the cells to show and where they sit in the terminal.
    View text_view_place(const FrameView& frame) const;
    void compose_cells(const FrameView& frame);
    void set_title(const std::string& text);
    // The title with the notices as they stand now, from any thread.
    void write_notices();
    // Gives the terminal back as it was.
    void leave();

    TerminalOptions options_;
    Notices notices_;
    std::mutex notices_mutex_;  // the last title written is the latest

    bool open_ = false;
    TerminalMode mode_ = TerminalMode::Text;
    KeyDecoder decoder_;
    WindowSize size_;
    PixelSize pixels_;  // the text area in pixels, 0 x 0 when unknown
    std::unique_ptr<Picture> picture_;
    std::optional<PixelSize> graphics_limit_seen_;
    std::string picture_error_;  // why the screen is text after all
    TerminalControls controls_;

    // What the terminal shows: the frame of that number (platform/
    // frame_view.h), as an image of that picture, or as those cells.
    bool needs_redraw_ = true;
    std::uint64_t shown_frame_ = 0;
    int shown_bkcolor_ = -1;
    const Picture* shown_picture_ = nullptr;  // the picture that made the image shown
    // Writing a part into a kitty image (its animation frames) is kitty's
    // own: other terminals of its protocol (Ghostty) ignore it, and get
    // the whole image every time.
    static bool edits_kitty_images() {
        const char* term = std::getenv("TERM");
        return std::getenv("KITTY_WINDOW_ID") != nullptr || (term && std::string_view(term) == "xterm-kitty");
    }
    // The text view composed from the frame of that number, and the cells
    // the terminal shows, which only the cells that differ are sent over.
    CellGrid composed_{};
    std::uint64_t composed_frame_ = 0;
    CellGrid shown_cells_{};
    View view_{}, shown_view_{};
    // A terminal smaller than the screen is said so on the first screen's
    // last row, until the first key.
    std::string small_note_;
    // An image is followed by a device-attributes request; the next image
    // waits for its answer (or kFrameAckTimeoutMs), so that no more than one
    // is ever on its way through a slow link, and the frames an animation
    // draws meanwhile are dropped for the newest.
    double frame_ack_asked_ms_ = -1;
    int slow_frames_ = 0;
    bool awaiting_frame_ack() const {
        return frame_ack_asked_ms_ >= 0 && real_ms() - frame_ack_asked_ms_ < kFrameAckTimeoutMs;
    }
};

// Sends the questions and reads until the answer to the last (Primary
// Device Attributes, which every terminal gives) or the timeout. The
// kitty graphics query is answered only by terminals that speak it.
TerminalMode TerminalFrontEndImpl::ask_terminal() {
    const bool want_kind = options_.mode == TerminalMode::Auto;
    std::string ask;
    if (want_kind) ask += "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
    if (pixels_.width <= 0 || pixels_.height <= 0) ask += "\x1b[14t";
    // The largest sixel image it shows (xterm drops larger ones whole).
    // and its cell, where a part of the image goes (xterm does not say;
    // then it is the text area's pixels over its cells).
    if (want_kind || options_.mode == TerminalMode::Sixel) ask += "\x1b[?2;1;0S\x1b[16t";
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

// A sixel image is at most what the terminal said it shows, and scale 1
// when it did not say.
int TerminalFrontEndImpl::fitting_scale() const {
    if (options_.scale > 0) return options_.scale;
    int most = 1 << 10;
    if (mode_ == TerminalMode::Sixel) {
        const auto limit = decoder_.graphics_limit();
        if (!limit) return 1;
        most = std::max(1, std::min(limit->width / kScreenWidth, limit->height / kScreenHeight));
    }
    if (pixels_.width <= 0 || pixels_.height <= 0 || size_.rows <= 0) return mode_ == TerminalMode::Sixel ? most : 1;
    return std::max(1, std::min({most, pixels_.width / kScreenWidth, usable_height() / kScreenHeight}));
}

// A link too slow for images (auto only): the text view, said in the title
// and at the end.
void TerminalFrontEndImpl::frame_took(double ms) {
    slow_frames_ = ms > kSlowFrameMs ? slow_frames_ + 1 : 0;
    if (options_.mode != TerminalMode::Auto || !picture_ || slow_frames_ < kSlowFramesForText) return;
    picture_error_ = "the link is too slow for images (one took " + std::to_string(static_cast<int>(ms)) + " ms)";
    picture_.reset();
    mode_ = TerminalMode::Text;
    needs_redraw_ = true;
    set_title("KAR-VEN — the terminal shows text: " + picture_error_);
}

bool TerminalFrontEndImpl::image_fits() const {
    if (pixels_.width <= 0 || pixels_.height <= 0 || size_.rows <= 0) return true;
    const int scale = picture_ ? picture_->scale() : fitting_scale();
    return pixels_.width >= kScreenWidth * scale && usable_height() >= kScreenHeight * scale;
}

CellSize TerminalFrontEndImpl::cell() const {
    if (const auto c = decoder_.cell_pixels()) return {c->width, c->height};
    if (pixels_.width <= 0 || pixels_.height <= 0 || size_.columns <= 0 || size_.rows <= 0) return {};
    return {pixels_.width / size_.columns, pixels_.height / size_.rows};
}

// The encoder from the images' module; without it the screen is shown as
// text, and why is said once the terminal is left.
void TerminalFrontEndImpl::make_picture() {
    shown_picture_ = nullptr;  // what it shows is another picture's
    std::string error;
    const auto* module = core::load_module<PictureModule>(error);
    if (!module) {
        mode_ = TerminalMode::Text;
        picture_.reset();
        picture_error_ = error;
        return;
    }
    picture_ =
        module->make_picture(mode_ == TerminalMode::Sixel ? PictureKind::Sixel : PictureKind::Kitty, fitting_scale());
}

void TerminalFrontEndImpl::leave() {
    leave_terminal();
    give_back_messages();
    if (picture_error_.empty()) return;
    std::fprintf(stderr, "karven: the terminal shows text: %s\n", picture_error_.c_str());
    picture_error_.clear();
}

bool TerminalFrontEndImpl::open_display() {
    if (open_) return true;
    const Codeset codeset = Codeset::of_locale();
    std::string why;
    if (auto c = describe_terminal(std::getenv("TERM"), codeset, why)) {
        controls_ = std::move(*c);
    } else {
        controls_.clear = "\x1b[0m\x1b[2J";
        controls_.writer = std::make_shared<CellWriter>();
    }
    if (!controls_.enter.empty()) set_terminal_controls(controls_.enter, controls_.leave);
    decoder_.set_codeset(codeset);
    if (!enter_terminal()) return false;
    open_ = true;
    size_ = sized(window_size());
    pixels_ = size_.pixels;
    if (size_.columns < kConsoleColumns || size_.rows < kConsoleRows) {
        small_note_ = "karven: this terminal is " + std::to_string(size_.columns) + "x" + std::to_string(size_.rows) +
                      ", smaller than 80x30: the view follows the cursor";
        set_title(small_note_);
    }
    mode_ = options_.mode == TerminalMode::Text ? TerminalMode::Text : ask_terminal();
    if (const auto p = decoder_.take_window_pixels()) pixels_ = *p;
    if (mode_ != TerminalMode::Text) {
        make_picture();
        on_resize();
    }
    return true;
}

void TerminalFrontEndImpl::check_exit() const {
    if (const int sig = exit_signal()) throw ProgramExit{128 + sig};
}

void TerminalFrontEndImpl::take_decoded(KeyQueue& keys) {
    for (const KeyPress k : decoder_.take(static_cast<std::uint64_t>(real_ms()))) keys.push(k);
    if (decoder_.take_device_attributes() > 0 && frame_ack_asked_ms_ >= 0) {
        frame_took(real_ms() - frame_ack_asked_ms_);
        frame_ack_asked_ms_ = -1;
    }
    const auto p = decoder_.take_window_pixels();
    if (p) pixels_ = *p;
    if (p || decoder_.graphics_limit() != graphics_limit_seen_) {
        graphics_limit_seen_ = decoder_.graphics_limit();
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
    // Continued after a stop: the terminal may have changed size meanwhile.
    const bool continued = take_continued();
    if (take_resized() || continued) {
        size_ = sized(window_size());
        if (size_.pixels.width > 0)
            pixels_ = size_.pixels;
        else if (mode_ != TerminalMode::Text)
            write_terminal("\x1b[14t");
        on_resize();
    }
    decoder_.feed(got, static_cast<std::uint64_t>(real_ms()));
    take_decoded(keys);
    // ALSA's lines, when there is no sound device, are said once at the end.
    for (const std::string& line : new_messages())
        if (!line.starts_with("ALSA lib ")) set_title("KAR-VEN — " + line);
    check_exit();
}

void TerminalFrontEndImpl::on_resize() {
    if (picture_ && options_.scale <= 0 && fitting_scale() != picture_->scale()) make_picture();
    if (picture_ && !image_fits()) {
        // It would scroll the terminal: text instead, and said so.
        picture_error_ = "the window (" + std::to_string(pixels_.width) + "x" + std::to_string(pixels_.height) +
                         " pixels) is too small for the " + std::to_string(kScreenWidth * picture_->scale()) + "x" +
                         std::to_string(kScreenHeight * picture_->scale()) + " image";
        picture_.reset();
        mode_ = TerminalMode::Text;
        set_title("KAR-VEN — the terminal shows text: " + picture_error_);
    }
    needs_redraw_ = true;
}

bool TerminalFrontEndImpl::stale(const FrameView& frame) {
    if (needs_redraw_) return true;
    if (picture_) return !frame.changed_since(shown_frame_).empty();
    if (frame.generation() != composed_frame_) compose_cells(frame);
    return composed_ != shown_cells_ || view_ != shown_view_;
}

void TerminalFrontEndImpl::present(const FrameView& frame) {
    std::string out;
    if (needs_redraw_) out += picture_ ? "\x1b[0m\x1b[2J" : controls_.clear;
    if (picture_) {
        // Only what changed, onto the image the terminal shows; a new image
        // after a clear, in another background colour or in a new picture.
        const Screen& screen = *frame.screen();
        const bool part = !needs_redraw_ && screen.bkcolor == shown_bkcolor_ && shown_picture_ == picture_.get() &&
                          (mode_ == TerminalMode::Sixel || edits_kitty_images());
        const PixelRect changed = frame.changed_since(shown_frame_);
        // Kitty keeps every image it was sent: the last one goes first.
        if (mode_ == TerminalMode::Kitty && !part) out += "\x1b_Ga=d,d=A,q=2\x1b\\";
        out += "\x1b[H";
        out += picture_->encode(screen, part ? &changed : nullptr, cell());
        shown_picture_ = picture_.get();
        out += "\x1b[c";
        frame_ack_asked_ms_ = real_ms();
        shown_frame_ = frame.generation();
        shown_bkcolor_ = screen.bkcolor;
    } else {
        if (needs_redraw_) compose_cells(frame);
        const bool anew = needs_redraw_ || view_ != shown_view_;
        out += cell_changes(anew ? nullptr : &shown_cells_, composed_, view_, *controls_.writer);
        shown_cells_ = composed_;
        shown_view_ = view_;
        if (view_.rows < size_.rows && anew) {
            controls_.writer->move_to(out, view_.rows, 0);
            controls_.writer->colours(out, 0, 7);
            std::string note = small_note_;
            note.resize(static_cast<std::size_t>(size_.columns), ' ');
            out += note;
        }
    }
    needs_redraw_ = false;
    write_terminal(out);
}

// While the note on a small terminal shows, on its last row, the view has
// one row less.
View TerminalFrontEndImpl::text_view_place(const FrameView& frame) const {
    const int rows = size_.rows - (small_note_.empty() || size_.rows < 2 ? 0 : 1);
    return place_view(size_.columns, rows, focus_of(frame));
}

void TerminalFrontEndImpl::compose_cells(const FrameView& frame) {
    composed_ = compose_text_view(frame);
    composed_frame_ = frame.generation();
    view_ = text_view_place(frame);
}

void TerminalFrontEndImpl::set_title(const std::string& text) {
    if (!controls_.titles || !open_) return;
    write_terminal(controls_.title_on + controls_.writer->codeset().encode(text) + controls_.title_off);
}

void TerminalFrontEndImpl::write_notices() {
    const std::lock_guard lock(notices_mutex_);
    set_title(notices_.title());
}

void TerminalFrontEndImpl::input(KeyQueue& keys, int timeout_ms) {
    if (notices_.expire()) write_notices();
    read_keys(keys, timeout_ms);
    // The note on a small terminal stays until the first key.
    if (!keys.empty() && !small_note_.empty()) {
        small_note_.clear();
        needs_redraw_ = true;
    }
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
