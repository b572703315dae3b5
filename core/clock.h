#pragma once
// The calendar clock. It starts at the real local time, or at a time given
// with --clock, and runs on with the program's clock (virtual in headless
// mode), so that a scripted run sees the same times every run.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

namespace core {

struct CivilTime {
    int year, month, day, hour, minute, second;  // month 1-12
};

// "YYYY-MM-DD HH:MM:SS", or nullopt.
std::optional<CivilTime> parse_clock(const std::string& text);

// asctime's text: "%s %s %02d %02d:%02d:%02d %4d\n" with English day and
// month names.
std::string asctime_text(const CivilTime& t);

// The UTC time of a local time (as the TZ environment variable sets
// "local"); the time itself when the C library cannot convert it.
CivilTime utc_from_local(const CivilTime& local);

class Clock {
public:
    // Starts at `start` (local time) or at the real local time now.
    explicit Clock(std::optional<CivilTime> start = std::nullopt);
    // Local time at program clock `elapsed_ms`.
    CivilTime local_time(std::uint64_t elapsed_ms) const;

private:
    std::time_t start_epoch_ = 0;  // local time taken as if UTC
};

}  // namespace core
