#pragma once
// The seam between the program and whatever shows it. The program core calls
// a FrontEnd whenever it waits; the front end shows the finished frame (the
// FrameView of platform/frame_view.h: the pixels, the console's cells and,
// when asked for, the drawing records, settled by the machine before it is
// handed over), lets time pass and pushes the keys that arrived meanwhile
// into the queue.
// Time passes only through this seam (wait_for_key, wait), so a scripted
// front end can run a whole session in virtual time, exactly and repeatably.
//
// Timing model: now_ms() is the program's clock in milliseconds since start.
// set_tone() changes the speaker at now_ms(): a square wave of freq_hz, or
// silence for 0. A tone lasts until the next set_tone().

#include <cstdint>
#include <string_view>

#include "platform/frame_view.h"
#include "platform/keyboard.h"
#include "platform/notices.h"

namespace pc {

class FrontEnd {
public:
    virtual ~FrontEnd() = default;

    // The first initgraph(): make the display. False when there is none
    // usable; the program then fails the way the graphics library does.
    virtual bool open_display() = 0;
    // closegraph(): the display may go.
    virtual void close_display() {}

    // What the front end reads of the FrameViews it is given. Asked once,
    // when the display has been opened.
    struct FrameNeeds {
        // The pixels (FrameView::screen). A front end that never shows them
        // says so, and is handed views without them: the writes the console
        // holds back then wait for whoever next draws or reads the frame.
        bool pixels = true;
        // The drawing records (a text terminal's view), settled with the
        // pixels. Without them the drawing verbs keep no records at all.
        bool drawing_records = false;
    };
    virtual FrameNeeds frame_needs() const { return {}; }

    // Wait until at least one key is in `keys`, showing `frame` meanwhile.
    // A front end that can never deliver another key (a script at its end)
    // ends the program instead (ProgramExit).
    virtual void wait_for_key(const FrameView& frame, KeyQueue& keys) = 0;
    // Let delay_ms pass, showing `frame`; keys that arrive go into `keys`.
    virtual void wait(const FrameView& frame, std::uint32_t delay_ms, KeyQueue& keys) = 0;
    // Take the keys that have arrived by now, without letting time pass.
    // `polling` InLoop says the program is polling in a loop for a key
    // (kbhit): a front end that will never deliver another key may end the
    // program.
    enum class Polling { Once, InLoop };
    virtual void poll(const FrameView& frame, KeyQueue& keys, Polling polling) = 0;

    virtual std::uint64_t now_ms() const = 0;
    virtual void set_tone(std::uint32_t freq_hz) = 0;

    // A notice of the program's (platform/notices.h), beside the screen:
    // the printer's after each print job (ok: withdrawn), which comes on
    // the thread that delivers the jobs, not always the program's (the
    // front end takes it over to its own), and a data file's while a
    // typed record waits for another program's lock on it.
    virtual void notice(Notice kind, std::string_view text) {
        (void)kind;
        (void)text;
    }

    // One slice of a wait for something outside the program (another
    // program holding a data file's lock): up to delay_ms of real time
    // pass, showing `frame`; keys that arrive go into `keys`. The
    // program's clock runs with real time, as in a key wait, and the
    // program may be ended meanwhile as in one (the window closed, a
    // signal, a key script at its end): ProgramExit.
    virtual void wait_outside(const FrameView& frame, std::uint32_t delay_ms, KeyQueue& keys);

    // The program is ending with `status`; flush what must be kept.
    virtual void finish(const FrameView& frame, int status) {
        (void)frame;
        (void)status;
    }
};

// Thrown to end the program with an exit status from anywhere inside it;
// caught by the program's entry, which finishes the front end and returns.
struct ProgramExit {
    int status;
};

}  // namespace pc
