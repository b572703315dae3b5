#pragma once
// The program's clock for a front end that runs in real time (the window,
// the terminal). A delay moves the program's clock on by exactly its length
// and the front end then lets real time catch up, so tones placed by this
// clock last exactly their lengths and the program keeps pace with real
// time; while the program waits for a key its clock runs with real time. A
// program that fell far behind (a long computation) is let off the lost
// time rather than rushing through its next delays.

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace pc {

class PacedClock {
public:
    PacedClock() : start_(std::chrono::steady_clock::now()) {}

    // The program's clock, in ms since the start.
    std::uint64_t now_ms() const { return logical_ms_; }
    // Real time since the start, in ms.
    double real_ms() const {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count();
    }
    // Real time as the program's clock follows it (less the time let off).
    double paced_ms() const { return real_ms() - slip_ms_; }

    // A delay of delay_ms begins: the paced time at which it ends.
    double begin_delay(std::uint32_t delay_ms) {
        const double lag_ms = paced_ms() - static_cast<double>(logical_ms_);
        if (lag_ms > kMaxLagMs) slip_ms_ += lag_ms;
        logical_ms_ += delay_ms;
        return static_cast<double>(logical_ms_);
    }
    // A key wait ended: the program's clock has run with real time.
    void key_wait_ended() {
        logical_ms_ = std::max(logical_ms_, static_cast<std::uint64_t>(std::max(0.0, paced_ms())));
    }

private:
    static constexpr double kMaxLagMs = 250;  // how far the program may fall behind real time

    std::chrono::steady_clock::time_point start_;
    std::uint64_t logical_ms_ = 0;
    double slip_ms_ = 0;
};

}  // namespace pc
