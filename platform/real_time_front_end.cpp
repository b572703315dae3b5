/*
 * Paces a program's waits against real time while showing its frame and collecting keys. The waits
 * share show_if_due, which draws and stamps last_shown_ms_, and the subclass's input, which may
 * throw ProgramExit out of them. All but poll end in shown_until_now when a display is up.
 */
#include "platform/real_time_front_end.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace pc {

void RealTimeFrontEnd::show_if_due(const FrameView& frame, double min_gap_ms) {
    if (real_ms() - last_shown_ms_ < min_gap_ms || !ready() || !stale(frame)) return;
    present(frame);
    // Stamped after present returns, so the gap to the next frame does not include the time spent
    // drawing.
    last_shown_ms_ = real_ms();
}

void RealTimeFrontEnd::shown_until_now(const FrameView& frame) {
    if (!stale(frame)) last_shown_ms_ = real_ms();
}

void RealTimeFrontEnd::wait_for_key(const FrameView& frame, KeyQueue& keys) {
    if (!display_up()) throw ProgramExit{255};  // no display: no key can ever come
    input(keys, 0);
    for (;;) {
        // Shown before the key test, so a changed frame goes out even when a key is already
        // queued.
        show_if_due(frame, 0);
        if (!keys.empty()) break;
        input(keys, kKeyWaitSliceMs);
    }
    shown_until_now(frame);
    clock_.key_wait_ended();
}

void RealTimeFrontEnd::wait(const FrameView& frame, std::uint32_t delay_ms, KeyQueue& keys) {
    const double until_ms = clock_.begin_delay(delay_ms);
    if (!display_up()) {
        const double left_ms = until_ms - clock_.paced_ms();
        if (left_ms > 0) std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(left_ms));
        return;
    }
    input(keys, 0);
    for (;;) {
        show_if_due(frame, kFrameMs);
        const double now = clock_.paced_ms();
        // Keys arriving meanwhile stay queued and do not cut the delay short.
        if (now >= until_ms) break;
        double timeout_ms = until_ms - now;
        // A changed frame held back by the gap wakes the loop when it falls due: shown at 100,
        // real time 105, gives about 11.7 ms.
        if (ready() && stale(frame)) timeout_ms = std::min(timeout_ms, last_shown_ms_ + kFrameMs - real_ms());
        // Rounded up and at least 1, since a timeout of 0 would make the loop spin: 11.7 becomes
        // 12, a negative rest 1.
        input(keys, std::max(1, static_cast<int>(std::ceil(timeout_ms))));
    }
    shown_until_now(frame);
}

void RealTimeFrontEnd::poll(const FrameView& frame, KeyQueue& keys, Polling) {
    if (!display_up()) return;
    input(keys, 0);
    show_if_due(frame, kFrameMs);
}

void RealTimeFrontEnd::wait_outside(const FrameView& frame, std::uint32_t delay_ms, KeyQueue& keys) {
    if (!display_up()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
        return;
    }
    show_if_due(frame, 0);
    input(keys, static_cast<int>(delay_ms));
    show_if_due(frame, 0);
    shown_until_now(frame);
    clock_.key_wait_ended();
}

void RealTimeFrontEnd::play_out(std::uint32_t pending_ms) {
    // 400 ms pending gives 550 with the tail; 5000 is cut to 3000.
    const double until_ms = real_ms() + std::min(pending_ms + kDeviceTailMs, kMaxPlayOutMs);
    KeyQueue ignored;
    try {
        while (real_ms() < until_ms && while_playing_out(ignored))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } catch (const ProgramExit&) {
        // closed meanwhile: stop at once
    }
}

}  // namespace pc
