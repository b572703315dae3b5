#pragma once
// The keyboard's line-buffered input stream ("stdin"). When a read needs a
// character and the buffered line is used up, one line is typed: echoed at
// the console cursor, editable with Backspace (Esc wipes the whole line),
// ended by Enter, which is stored as "\n". Keys without a character and
// control keys other than Tab are ignored while a line is typed; a line
// holds at most kMaxLine characters, further typing is ignored.
//
// Over it, the formatted reads with the C semantics the screens rely on:
// blanks and line ends are skipped before a word or a number, the rest of a
// line stays for the next read, "7,05" read as a number gives 7 and leaves
// ",05". No read writes past the buffer it is given.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace pc {

class InputStream {
public:
    static constexpr std::size_t kMaxLine = 255;

    // Supplies one typed line (without its "\n"), code-page-437 bytes.
    using LineSource = std::function<std::string()>;
    explicit InputStream(LineSource source) : source_(std::move(source)) {}

    // "%s": skips white space, reads the whole word; stores at most cap-1
    // bytes of it and a terminator. Always succeeds (waits for typing).
    void read_word(char* buf, std::size_t cap);
    // "%f": skips white space, reads the longest text that can start a
    // decimal number; false (value untouched) when it is not a number.
    bool read_float(float& out);
    // "%d" into a 16-bit integer (wraps like the old 16-bit int).
    bool read_int16(std::int16_t& out);
    // "%c": the next character, white space included.
    std::uint8_t read_char();
    // gets(): the rest of the current line, or a new typed line when none is
    // pending; the "\n" is taken and not stored; at most cap-1 bytes kept.
    void read_line(char* buf, std::size_t cap);
    // A line typed at the caller's own prompt: leftovers of earlier lines are
    // dropped first, so they are never taken as the answer.
    void read_fresh_line(char* buf, std::size_t cap);
    // Throws away the rest of the current line, its "\n" included.
    void discard_line();
    // Drops everything buffered.
    void discard_pending() {
        line_.clear();
        pos_ = 0;
    }

    bool has_pending() const { return pos_ < line_.size(); }
    std::string pending() const { return line_.substr(pos_); }

private:
    int peek();  // waits for a line when needed
    std::uint8_t get();
    void skip_space();

    LineSource source_;
    std::string line_;
    std::size_t pos_ = 0;
};

}  // namespace pc
