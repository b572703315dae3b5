/*
 * Serves C-style reads from one buffered line and a position in it. When the line is used up, peek
 * asks the source for another and adds its "\n". Words and numbers are scanned within the buffer
 * only, so no new line is asked for in the middle of one.
 */
#include "platform/input_stream.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "core/ascii.h"

namespace pc {

namespace {
using core::ascii::is_digit;
using core::ascii::is_space;
}  // namespace

// Does not move the position. An empty typed line still holds its "\n", so one refill is enough.
int InputStream::peek() {
    while (pos_ >= line_.size()) {
        line_ = source_();
        line_.push_back('\n');
        pos_ = 0;
    }
    return static_cast<std::uint8_t>(line_[pos_]);
}

std::uint8_t InputStream::get() {
    const int c = peek();
    ++pos_;
    return static_cast<std::uint8_t>(c);
}

// A bare Enter is white space too, so this keeps asking for lines until something else is typed.
void InputStream::skip_space() {
    while (is_space(peek())) ++pos_;
}

void InputStream::read_word(char* buf, std::size_t cap) {
    skip_space();
    std::size_t n = 0;
    while (pos_ < line_.size() && !is_space(static_cast<std::uint8_t>(line_[pos_]))) {
        // The whole word is consumed even when it does not fit: with cap 4, "HELLO" stores "HEL"
        // and "LO" is lost.
        if (n + 1 < cap) buf[n++] = line_[pos_];
        ++pos_;
    }
    if (cap > 0) buf[n] = '\0';
}

bool InputStream::read_float(float& out) {
    skip_space();
    // The longest prefix that can begin a decimal number, as scanf takes it.
    std::string text;
    // Past the end this gives -1, which is no sign, digit or point, so every scan below stops
    // there.
    auto at = [&](std::size_t i) -> int {
        return pos_ + i < line_.size() ? static_cast<std::uint8_t>(line_[pos_ + i]) : -1;
    };
    std::size_t i = 0;
    if (at(i) == '+' || at(i) == '-') ++i;
    std::size_t digits = 0;
    while (is_digit(at(i))) {
        ++i;
        ++digits;
    }
    if (at(i) == '.') {
        ++i;
        while (is_digit(at(i))) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0) {
        pos_ += i;  // the sign or point that matched is consumed, as scanf does
        return false;
    }
    if (at(i) == 'e' || at(i) == 'E') {
        // The exponent counts only if a digit follows: "2e5" is taken whole, "2em" gives 2 and
        // leaves "em".
        std::size_t j = i + 1;
        if (at(j) == '+' || at(j) == '-') ++j;
        if (is_digit(at(j))) {
            while (is_digit(at(j))) ++j;
            i = j;
        }
    }
    text.assign(line_, pos_, i);
    pos_ += i;
    out = std::strtof(text.c_str(), nullptr);
    return true;
}

bool InputStream::read_int16(std::int16_t& out) {
    skip_space();
    auto at = [&](std::size_t i) -> int {
        return pos_ + i < line_.size() ? static_cast<std::uint8_t>(line_[pos_ + i]) : -1;
    };
    std::size_t i = 0;
    bool negative = false;
    if (at(i) == '+' || at(i) == '-') {
        negative = at(i) == '-';
        ++i;
    }
    if (!is_digit(at(i))) {
        pos_ += i;
        return false;
    }
    std::uint32_t value = 0;
    while (is_digit(at(i))) {
        // Masking at each digit keeps the product within 32 bits and the result modulo 65536:
        // "70000" gives 4464.
        value = (value * 10u + static_cast<std::uint32_t>(at(i) - '0')) & 0xFFFFu;
        ++i;
    }
    pos_ += i;
    // Two's complement by hand: "-1" becomes 0xFFFF here and -1 below, while "40000" comes out as
    // -25536.
    if (negative) value = (0x10000u - value) & 0xFFFFu;
    out = static_cast<std::int16_t>(value >= 0x8000u ? static_cast<int>(value) - 0x10000 : static_cast<int>(value));
    return true;
}

std::uint8_t InputStream::read_char() { return get(); }

void InputStream::read_line(char* buf, std::size_t cap) {
    // Called for its refill alone. A buffered line ends in "\n", so the loop below needs no bounds
    // check. If an earlier read left only the "\n", the result is an empty string.
    peek();
    std::size_t n = 0;
    while (line_[pos_] != '\n') {
        if (n + 1 < cap) buf[n++] = line_[pos_];
        ++pos_;
    }
    ++pos_;
    if (cap > 0) buf[n] = '\0';
}

void InputStream::read_fresh_line(char* buf, std::size_t cap) {
    discard_pending();
    read_line(buf, cap);
}

void InputStream::discard_line() {
    // With nothing pending it returns without asking for a line to be typed.
    if (pos_ >= line_.size()) return;
    const std::size_t nl = line_.find('\n', pos_);
    pos_ = nl == std::string::npos ? line_.size() : nl + 1;
}

}  // namespace pc
