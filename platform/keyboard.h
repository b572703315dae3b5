#pragma once
// The keyboard's type-ahead buffer. A front end pushes key presses; getch()
// takes codes out. A key with a character is one code (its code-page-437
// byte, Enter 13, Esc 27, Backspace 8, Tab 9, Ctrl+letter 1-26); a key
// without a character is two codes: 0, then its PC scan code.

#include <cstdint>
#include <deque>
#include <optional>

namespace pc {

struct KeyPress {
    std::uint8_t ch = 0;    // the character code; 0 for a key without one
    std::uint8_t scan = 0;  // the scan code, used when ch is 0

    static constexpr KeyPress character(std::uint8_t c) { return KeyPress{c, 0}; }
    static constexpr KeyPress extended(std::uint8_t scan_code) { return KeyPress{0, scan_code}; }
    friend constexpr bool operator==(KeyPress, KeyPress) = default;
};

// PC scan codes of the keys without a character.
namespace scan {
inline constexpr std::uint8_t F1 = 59, F2 = 60, F3 = 61, F4 = 62, F5 = 63, F6 = 64, F7 = 65, F8 = 66, F9 = 67, F10 = 68,
                              F11 = 133, F12 = 134;
inline constexpr std::uint8_t Home = 71, Up = 72, PgUp = 73, Left = 75, Right = 77, End = 79, Down = 80, PgDn = 81,
                              Ins = 82, Del = 83;
}  // namespace scan

namespace key {
inline constexpr std::uint8_t Backspace = 8, Tab = 9, Enter = 13, Esc = 27, CtrlC = 3;
}

class KeyQueue {
public:
    void push(KeyPress k) { keys_.push_back(k); }
    bool empty() const { return keys_.empty() && !pending_scan_; }
    // The next code, as getch() gives it (0 then the scan code for a key
    // without a character).
    std::optional<std::uint8_t> take_code();
    // The next whole key press. After take_code() gave the 0 of a key
    // without a character, its pending scan code comes back as a character
    // press of that code.
    std::optional<KeyPress> take_press();
    void clear() {
        keys_.clear();
        pending_scan_.reset();
    }

private:
    std::deque<KeyPress> keys_;
    std::optional<std::uint8_t> pending_scan_;
};

}  // namespace pc
