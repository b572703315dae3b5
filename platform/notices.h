#pragma once
// What the program says beside the 640x480 screen, which never shows it:
// a notice of each kind, given and withdrawn by the program (an empty
// text withdraws it). A front end with room for them (the window's title
// bar, the terminal's title) shows the notices given, in the title
// "KAR-VEN — notice — notice", the kinds in the order below.

#include <array>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace pc {

enum class Notice {
    DataFile,  // a data file another program holds: a typed record waits for it
    Printer,   // why the last print job did not reach the printer
};
inline constexpr std::size_t kNoticeKinds = 2;

// The notices given so far and the title that shows them. Safe from any
// thread (the printer's notices come from its own).
class Notices {
public:
    // The title after the change, or nothing when the notice was given already.
    std::optional<std::string> set(Notice kind, std::string_view text);
    std::string title() const;

private:
    std::string title_locked() const;
    mutable std::mutex mutex_;
    std::array<std::string, kNoticeKinds> texts_;
};

}  // namespace pc
