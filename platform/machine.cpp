/*
 * Turns the program's drawing, text, key, sound and time calls into work on the graphics and
 * console and requests to the front end. Console writes may be held back, so what reads or writes
 * pixels settles them first and what wipes the frame forgets them. Key reads take from keys_ and
 * ask the front end only when it is empty, handing it a frame view. A program ends by the
 * exception exit_program() throws; finish() then closes down once.
 */
#include "platform/machine.h"

#include <cstdio>
#include <cstdlib>

#include "core/cp437.h"
#include "core/print_sinks.h"

namespace pc {

namespace {
Machine* g_current = nullptr;
}

// A given printer_sink wins; otherwise jobs go to the path printer_target, or kPrinterFallback
// when that is empty. The lambdas capture this, so the machine must stay at its address.
Machine::Machine(FrontEnd& front_end, MachineOptions options)
    : front_end_(front_end),
      console_(graphics_),
      input_([this] { return type_line(); }),
      clock_(options.clock_start),
      printer_(options.printer_sink ? options.printer_sink
                                    : std::make_shared<core::PathJobSink>(
                                          options.printer_target.empty() ? kPrinterFallback : options.printer_target),
               options.printer_target.empty() ? kPrinterFallback : options.printer_target, options.printer_fallback,
               options.print_delivery) {
    printer_.set_clock([this] { return local_time(); });
    printer_.set_state_listener([this](bool ok, std::string_view failure) {
        front_end_.notice(Notice::Printer, ok ? std::string() : "stampa non riuscita: " + std::string(failure));
    });
}

Machine::~Machine() {
    // drawing_ is declared after graphics_ and so is destroyed first; without this the graphics
    // would be left pointing at a dead recorder.
    graphics_.listen(nullptr);
    if (g_current == this) g_current = nullptr;
}

void Machine::record_drawing() {
    if (drawing_) return;
    drawing_ = std::make_unique<DrawingRecorder>();
    graphics_.listen(drawing_.get());
}

Machine& Machine::current() {
    // A screen function called where no program runs (a tool, a test
    // without a machine) is a fault of the caller: said, and stopped here
    // rather than run on through a null machine.
    if (!g_current) {
        std::fputs("karven: internal error: the PC was used with no machine running\n", stderr);
        std::abort();
    }
    return *g_current;
}
void Machine::make_current() { g_current = this; }

// A failed open is only remembered here, and the next check_display() reports it and ends the
// program. With the display already open, the call just resets graphics and console.
void Machine::initgraph() {
    if (!graphics_open_ && !display_failed_) {
        if (!front_end_.open_display()) {
            display_failed_ = true;
            return;
        }
        needs_ = front_end_.frame_needs();
        if (needs_.drawing_records) record_drawing();
    }
    if (display_failed_) return;
    graphics_open_ = true;
    console_.forget_held();
    graphics_.reset();
    console_.reset();
}

void Machine::closegraph() {
    if (!graphics_open_) return;
    graphics_open_ = false;
    front_end_.close_display();
}

void Machine::check_display() {
    if (display_failed_) {
        std::fputs("\r\nBGI Error: Graphics not initialized (use 'initgraph')\r\n\r\n", stdout);
        std::fflush(stdout);
        std::fputs("karven: no usable display; run with --terminal or --headless to use the program without one\n",
                   stderr);
        display_failed_ = false;  // report once
        exit_program(255);
    }
}

// Every verb that records a line tells the listener where it lands in the
// frame as it is: only an outline nobody records may wait for the scrolls.
bool Machine::keeps_outline(int l, int t, int r, int b) {
    check_display();
    return !graphics_.listener() && console_.keep({l, t, r, b, static_cast<std::uint8_t>(graphics_.getcolor())});
}

void Machine::rectangle(int l, int t, int r, int b) {
    if (!keeps_outline(l, t, r, b)) painter().rectangle(l, t, r, b);
}

void Machine::line(int x1, int y1, int x2, int y2) {
    if ((x1 == x2 || y1 == y2) && keeps_outline(x1, y1, x2, y2)) return;
    painter().line(x1, y1, x2, y2);
}

void Machine::cleardevice() {
    check_display();
    // Held-back writes are dropped, not settled as painter() would do, since the frame they would
    // change is blanked next.
    console_.forget_held();
    graphics_.cleardevice();
    console_.clear_grid();
}

FrameView Machine::frame_view() {
    // Settling comes first because it can draw into the graphics, and the changes taken next must
    // include those pixels.
    console_.settle();
    frames_.settled(graphics_.screen(), graphics_.take_changes(),
                    console_.changes() + (drawing_ ? drawing_->changes() : 0));
    return FrameView(&graphics_.screen(), console_, drawing_.get(), frames_);
}

FrameView Machine::hand_over() {
    if (needs_.pixels || needs_.drawing_records) return frame_view();
    return FrameView(nullptr, console_, nullptr, frames_);
}

void Machine::notify_key_read() {
    if (observer_) observer_->about_to_take_key(frame_view());
}

// Up takes two calls: the first returns 0, the second 72 without waiting, because the pending scan
// code keeps keys_ from being empty. wait_for_key() must come back with a key queued or throw,
// since a code is taken right after it.
int Machine::getch() {
    notify_key_read();
    if (keys_.empty()) front_end_.wait_for_key(hand_over(), keys_);
    return *keys_.take_code();
}

int Machine::getche() {
    const int c = getch();
    check_display();
    console_.put(static_cast<std::uint8_t>(c));
    return c;
}

bool Machine::kbhit() {
    if (keys_.empty()) front_end_.poll(hand_over(), keys_, FrontEnd::Polling::InLoop);
    return !keys_.empty();
}

// The observer is told once per line, not per key. A, B, Backspace, C, Up, D, Enter give "ACD"; a
// line rubbed out to nothing counts as empty at Enter.
std::string Machine::type_line() {
    notify_key_read();
    std::string line;
    for (;;) {
        if (keys_.empty()) front_end_.wait_for_key(hand_over(), keys_);
        const KeyPress k = *keys_.take_press();
        if (k.ch == 0) continue;  // keys without a character do nothing here
        if (k.ch == key::Enter) {
            if (line.empty()) line = filled_answer();
            check_display();
            console_.put('\n');
            return line;
        }
        if (k.ch == key::Backspace) {
            if (!line.empty()) {
                line.pop_back();
                check_display();
                console_.rub_out();
            }
            continue;
        }
        if (k.ch == key::Esc) {
            check_display();
            while (!line.empty()) {
                line.pop_back();
                console_.rub_out();
            }
            continue;
        }
        if (k.ch < 0x20 && k.ch != key::Tab) continue;
        // This comes after the Enter, Backspace and Esc cases, so a full line can still be ended
        // or edited.
        if (line.size() >= InputStream::kMaxLine) continue;
        const std::uint8_t ch = k.ch == key::Tab ? ' ' : k.ch;
        line.push_back(static_cast<char>(ch));
        check_display();
        console_.put(ch);
    }
}

// The prompt's answer for an empty line, echoed as if typed; "" when there
// is none. Only printable bytes of one word are taken, cut to a line.
std::string Machine::filled_answer() {
    if (!empty_answer_ || !*empty_answer_) return {};
    const std::optional<std::string> text = (*empty_answer_)();
    if (!text) return {};
    std::string line;
    for (const char c : *text) {
        // Where char is signed, a byte from 0x80 up would be negative and dropped by the next test
        // without this cast. Blanks are skipped and do not end the word: "PKT USB" gives "PKTUSB".
        const auto ch = static_cast<std::uint8_t>(c);
        if (ch <= ' ' || ch == 0x7F || ch == 0xFF) continue;
        if (line.size() >= InputStream::kMaxLine) break;
        line.push_back(c);
        check_display();
        console_.put(ch);
    }
    return line;
}

void Machine::sound(unsigned freq_hz) {
    // A pitch this low leaves a running tone playing; it does not act as nosound().
    if (freq_hz <= 18) return;
    if (tone_hz_ == freq_hz) return;
    tone_hz_ = freq_hz;
    front_end_.set_tone(freq_hz);
}

void Machine::nosound() {
    if (tone_hz_ == 0) return;
    tone_hz_ = 0;
    front_end_.set_tone(0);
}

void Machine::delay(unsigned delay_ms) { front_end_.wait(hand_over(), delay_ms, keys_); }

void Machine::notice(Notice kind, std::string_view text) { front_end_.notice(kind, text); }

void Machine::wait_outside(unsigned delay_ms) { front_end_.wait_outside(hand_over(), delay_ms, keys_); }

std::string Machine::clock_text() const { return core::asctime_text(local_time()); }

int Machine::rand() {
    // The unsigned state wraps at 32 bits. From 1 it becomes 1103527590, and dividing that by
    // 65536 gives 16838, the first number returned.
    rand_next_ = rand_next_ * 1103515245u + 12345u;
    return static_cast<int>((rand_next_ / 65536u) % 32768u);
}

void Machine::exit_program(int status) { throw ProgramExit{status}; }

// A second call does nothing, so the first status stands. The printer finishes before the front
// end does, so a failure it reports on the way still has a front end to show it.
void Machine::finish(int status) {
    if (finished_) return;
    finished_ = true;
    if (tone_hz_ != 0) {
        tone_hz_ = 0;
        front_end_.set_tone(0);
    }
    printer_.finish();
    notify_key_read();
    front_end_.finish(hand_over(), status);
}

}  // namespace pc
