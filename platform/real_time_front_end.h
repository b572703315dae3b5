#pragma once
// What the front ends that run in real time (the window, the terminal) have
// in common, written once: the program's clock paced with real time
// (platform/paced_clock.h), the waits, how often a changed frame is shown,
// and letting the last tones sound out at the end.
//
// A front end built on it says how to show a frame (stale, present) and how
// to take its input (input); the waits are these:
//   wait_for_key  shows the frame at once whenever it changed, takes input
//                 in slices of kKeyWaitSliceMs until a key is there; the
//                 program's clock then runs with real time.
//   wait          the program's clock moves on by the delay at once, and real
//                 time catches up; a changed frame is shown at most every
//                 kFrameMs, input is taken meanwhile.
//   poll          input that has arrived; a changed frame shown if due.
//   wait_outside  as a key wait for at most its delay: the frame shown at
//                 once when it changed, input taken meanwhile.
// A frame the program waited with on show counts as shown until the wait
// ends, so a poll just after it need not show it again (the farewell
// animation wipes its text right after each pause: that frame is never
// meant to be seen). Without a display, a key wait ends the program (255)
// and a delay only lets its time pass.

#include <cstdint>

#include "platform/front_end.h"
#include "platform/paced_clock.h"

namespace pc {

class RealTimeFrontEnd : public FrontEnd {
public:
    static constexpr double kFrameMs = 1000.0 / 60.0;  // a changed frame is shown at most this often
    static constexpr int kKeyWaitSliceMs = 100;
    static constexpr std::uint32_t kDeviceTailMs = 150;   // sound still in the device's buffers
    static constexpr std::uint32_t kMaxPlayOutMs = 3000;  // the longest the last tones may keep the program

    void wait_for_key(const FrameView& frame, KeyQueue& keys) final;
    void wait(const FrameView& frame, std::uint32_t delay_ms, KeyQueue& keys) final;
    void poll(const FrameView& frame, KeyQueue& keys, Polling polling) final;
    void wait_outside(const FrameView& frame, std::uint32_t delay_ms, KeyQueue& keys) final;
    std::uint64_t now_ms() const final { return clock_.now_ms(); }

protected:
    double real_ms() const { return clock_.real_ms(); }

    // There is a display to show the frame and take input from.
    virtual bool display_up() const = 0;
    // The display does not show `frame`; show it.
    virtual bool stale(const FrameView& frame) = 0;
    virtual void present(const FrameView& frame) = 0;
    // Waits up to timeout_ms (0: not at all) for input, and puts the keys
    // that arrived into `keys`. May end the program (ProgramExit).
    virtual void input(KeyQueue& keys, int timeout_ms) = 0;
    // The display can take a new frame now (false: the last one is still on
    // its way; a changed frame then waits, and input is taken meanwhile).
    virtual bool ready() const { return true; }
    // Called every few ms while the last tones sound out; false stops it.
    virtual bool while_playing_out(KeyQueue& ignored) = 0;

    // Shows the frame when it changed and min_gap_ms have passed since the
    // last one was shown.
    void show_if_due(const FrameView& frame, double min_gap_ms);
    // Lets the last pending_ms of sound (and the device's tail) play, at
    // most kMaxPlayOutMs; a ProgramExit meanwhile stops it at once.
    void play_out(std::uint32_t pending_ms);

private:
    void shown_until_now(const FrameView& frame);

    PacedClock clock_;
    double last_shown_ms_ = -1e9;  // real time the display last showed the current frame
};

}  // namespace pc
