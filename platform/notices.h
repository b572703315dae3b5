#pragma once
// What the program says beside the 640x480 screen, which never shows it:
// a notice of each kind, given and withdrawn by the program (an empty
// text withdraws it). A front end with room for them (the window's title
// bar, the terminal's title) shows the notices given, in the title
// "KAR-VEN — notice — notice" (the window's base may be longer), the kinds
// in the order below. A kind with a lifetime (kNoticeLifeMs) is withdrawn
// by itself that long after it was last given: the front end asks
// expire() at its waits.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace pc {

enum class Notice {
    DataFile,  // a data file another program holds: a typed record waits for it
    Printer,   // why the last print job did not reach the printer
    Answer,    // why an empty answer at the QSO entry took nothing (the rig down, no status heard)
    Qso,       // a QSO the digital-mode program logged, stored: its call and band
};
inline constexpr std::size_t kNoticeKinds = 4;
// How long each kind stays on show by itself, in ms; 0: until withdrawn.
inline constexpr std::array<std::uint32_t, kNoticeKinds> kNoticeLifeMs = {0, 0, 10000, 5000};

// The notices given so far and the title that shows them, after `base`
// (the window's may name the data folder). Safe from any thread (the
// printer's notices come from its own, the digital-mode listener's from
// its own).
class Notices {
public:
    using Clock = std::chrono::steady_clock;
    explicit Notices(std::string base = "KAR-VEN") : base_(std::move(base)) {}
    // The title after the change, or nothing when the notice was given
    // already (a kind with a lifetime starts it again all the same).
    std::optional<std::string> set(Notice kind, std::string_view text, Clock::time_point now = Clock::now());
    // The title once the notices whose lifetime is over are withdrawn, or
    // nothing when none was.
    std::optional<std::string> expire(Clock::time_point now = Clock::now());
    std::string title() const;

private:
    std::string title_locked() const;
    std::string base_;
    mutable std::mutex mutex_;
    std::array<std::string, kNoticeKinds> texts_;
    std::array<Clock::time_point, kNoticeKinds> until_{};
};

}  // namespace pc
