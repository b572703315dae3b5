#pragma once
// The PC the screens run on: graphics, console, keyboard, line-buffered
// input, speaker, printer, clock and random numbers, wired to one FrontEnd.
// The screens never see this class; they call the free functions of
// platform/pc.h, which act on the current Machine.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/answer_filler.h"
#include "core/clock.h"
#include "platform/console.h"
#include "platform/drawing_record.h"
#include "platform/frame_view.h"
#include "platform/front_end.h"
#include "platform/graphics.h"
#include "platform/input_stream.h"
#include "platform/keyboard.h"
#include "core/print_job.h"
#include "platform/printer.h"

namespace pc {

// Called each time the program is about to take a key, and once at exit.
class KeyReadObserver {
public:
    virtual ~KeyReadObserver() = default;
    virtual void about_to_take_key(const FrameView& frame) = 0;
};

struct MachineOptions {
    std::string printer_target = "prn";  // names the printer in messages
    std::optional<core::CivilTime> clock_start;
    // Where print jobs go; none: appended to the path printer_target.
    std::shared_ptr<core::PrintJobSink> printer_sink = {};
    // In line for a scripted run; in the background where a person waits
    // for the screens (platform/printer.h).
    PrintDelivery print_delivery = {};
    // Where a job the printer could not take is kept.
    std::string printer_fallback = kPrinterFallback;
};

class Machine {
public:
    Machine(FrontEnd& front_end, MachineOptions options);
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // The machine the free functions of pc.h act on; with none made current
    // (or the current one gone) the program stops with an internal error.
    static Machine& current();
    void make_current();

    void set_observer(KeyReadObserver* observer) { observer_ = observer; }

    // graphics mode
    void initgraph();
    void closegraph();
    bool graphics_open() const { return graphics_open_; }
    // Every drawing call and every console write goes through this check,
    // which draws nothing: when the display could not be opened the program
    // ends as the graphics library does (status 255).
    void check_display();
    // The graphics, checked, for what touches no pixel: the colours, the
    // fill and text styles.
    Graphics& pen() {
        check_display();
        return graphics_;
    }
    // The graphics, checked, for a verb that reads or writes pixels: the
    // console's held-back writes are made first, so that it acts on the
    // frame as drawn so far.
    Graphics& painter() {
        check_display();
        console_.settle();
        return graphics_;
    }
    // The outlines (rectangle(), and line() along a row or a column), which
    // the console may keep over its held-back scrolls instead of making
    // them (platform/console.h), when nobody records the drawing.
    void rectangle(int l, int t, int r, int b);
    void line(int x1, int y1, int x2, int y2);
    // The whole frame to index 0 and the console's grid blank.
    void cleardevice();
    Console& console() { return console_; }
    // The frame settled, with the drawing records when there are any: what
    // the key-read observer is given (and a test or a benchmark looks at).
    FrameView frame_view();
    // From now on the drawing verbs are recorded for the frame view (done
    // by initgraph() when the front end wants the records).
    void record_drawing();

    // keyboard
    int getch();
    int getche();
    bool kbhit();
    InputStream& input() { return input_; }
    // What answers an empty line typed from now on (nullptr: nothing, an
    // ordinary prompt); it must outlive the reads it is set for.
    void set_empty_answer(const EmptyAnswer* answer) { empty_answer_ = answer; }
    KeyQueue& keys() { return keys_; }

    // speaker and time
    void sound(unsigned freq_hz);
    void nosound();
    void delay(unsigned delay_ms);
    std::uint64_t now_ms() const { return front_end_.now_ms(); }
    // Beside the screen, and the program's waits on something outside it
    // (platform/front_end.h).
    void notice(Notice kind, std::string_view text);
    void wait_outside(unsigned delay_ms);

    Printer& printer() { return printer_; }
    const Printer& printer() const { return printer_; }
    // The calendar clock at the program's clock now.
    core::CivilTime local_time() const { return clock_.local_time(front_end_.now_ms()); }
    std::string clock_text() const;

    // rand(): the C standard's example generator, 0..32767, never seeded.
    int rand();

    [[noreturn]] void exit_program(int status);
    // Tells the observer and the front end that the program ends.
    void finish(int status);

private:
    std::string type_line();
    std::string filled_answer();
    void notify_key_read();
    // The frame as the front end asked for it (FrontEnd::frame_needs).
    FrameView hand_over();
    bool keeps_outline(int l, int t, int r, int b);

    FrontEnd& front_end_;
    Graphics graphics_;
    Console console_;
    std::unique_ptr<DrawingRecorder> drawing_;  // only for a front end that wants it
    FrontEnd::FrameNeeds needs_;
    FrameHistory frames_;
    KeyQueue keys_;
    InputStream input_;
    core::Clock clock_;  // before the printer, whose last job may ask the time
    Printer printer_;
    KeyReadObserver* observer_ = nullptr;
    const EmptyAnswer* empty_answer_ = nullptr;
    bool graphics_open_ = false;
    bool display_failed_ = false;
    bool finished_ = false;
    std::uint32_t tone_hz_ = 0;
    std::uint32_t rand_next_ = 1;
};

}  // namespace pc
