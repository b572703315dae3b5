#pragma once
// Text between the log's code-page-437 words and ADIF values.
//
// Export: ADIF (.adi) values are ASCII. Code-page-437 letters with accents
// are written as their base letters (é as e, ß as ss); what has no ASCII
// form (box drawing, most Greek, symbols) becomes '?' and is reported.
//
// Import: ADIF values come as UTF-8, or, when they are not valid UTF-8, as
// Latin-1 bytes. Each character becomes its code-page-437 byte where the
// code page has it, else its ASCII base letter, else '?'; blanks and line
// ends inside a value become '_' so that the value stays one word.

#include <cstddef>
#include <string>
#include <string_view>

namespace adif {

// The ASCII spelling of a code point (accents dropped), or nullptr.
const char* ascii_fold(char32_t cp);

enum class Blanks { Keep, FromUnderscore };

struct AsciiText {
    std::string text;
    bool lossy = false;  // some character became '?'
};
// Code-page-437 bytes to ASCII. With FromUnderscore, '_' is written as a
// blank (the log's free-text words stand for texts with blanks).
AsciiText to_ascii(std::string_view cp437, Blanks blanks);

struct LogWord {
    std::string word;    // code-page-437 bytes, no white space; "" when blank
    bool lossy = false;  // some character became '?'
    bool cut = false;    // longer than max_bytes: cut
};
// An ADIF value (UTF-8 or Latin-1) as one word of at most max_bytes bytes.
// Leading and trailing white space is dropped.
LogWord to_log_word(std::string_view value, std::size_t max_bytes);

// Text for a message on a terminal: valid UTF-8 as it stands, but control
// characters (C0, DEL, C1) written as \xNN or \uNNNN and bytes that are no
// UTF-8 as \xNN, so that what a file holds cannot drive the terminal.
std::string terminal_safe(std::string_view text);

// A name or value from a file as a message echoes it: at most
// kEchoedBytes bytes of it (cut before a UTF-8 character that would cross
// the limit), then "…" when it was longer.
inline constexpr std::size_t kEchoedBytes = 64;
std::string echoed(std::string_view text);

}  // namespace adif
