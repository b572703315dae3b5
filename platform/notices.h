#pragma once
// What the program says beside the 640x480 screen, which never shows it:
// a notice of each kind, given and withdrawn by the program (an empty
// text withdraws it). A front end with room for them (the window's title
// bar, the terminal's title) shows the notices given, in the title
// "KAR-VEN — notice — notice" (the window's base may be longer), the kinds
// in the order below.

#include <array>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace pc {

enum class Notice {
    DataFile,  // a data file another program holds: a typed record waits for it
    Printer,   // why the last print job did not reach the printer
};
inline constexpr std::size_t kNoticeKinds = 2;

// The notices given so far and the title that shows them, after `base`
// (the window's may name the data folder). Safe from any thread (the
// printer's notices come from its own).
class Notices {
public:
    explicit Notices(std::string base = "KAR-VEN") : base_(std::move(base)) {}
    // The title after the change, or nothing when the notice was given already.
    std::optional<std::string> set(Notice kind, std::string_view text);
    std::string title() const;

private:
    std::string title_locked() const;
    std::string base_;
    mutable std::mutex mutex_;
    std::array<std::string, kNoticeKinds> texts_;
};

}  // namespace pc
