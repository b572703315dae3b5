/*
 * Hands key presses out as single codes or whole, with pending_scan_ carrying the second code of a
 * key without a character between calls.
 */
#include "platform/keyboard.h"

namespace pc {

std::optional<std::uint8_t> KeyQueue::take_code() {
    if (pending_scan_) {
        const std::uint8_t s = *pending_scan_;
        pending_scan_.reset();
        return s;
    }
    if (keys_.empty()) return std::nullopt;
    const KeyPress k = keys_.front();
    keys_.pop_front();
    if (k.ch == 0) pending_scan_ = k.scan;
    return k.ch;
}

std::optional<KeyPress> KeyQueue::take_press() {
    // The scan code still owed goes before keys_, since its key was pressed earlier.
    if (pending_scan_) {
        const std::uint8_t s = *pending_scan_;
        pending_scan_.reset();
        return KeyPress::character(s);
    }
    if (keys_.empty()) return std::nullopt;
    const KeyPress k = keys_.front();
    keys_.pop_front();
    return k;
}

}  // namespace pc
