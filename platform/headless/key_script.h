#pragma once
// Key scripts for the headless front end. UTF-8 text; each character is one
// key press (turned into code page 437; characters it lacks are an error);
// a line end is Enter ("\r\n" counts once); "{Name}" presses a key without
// a character or a control key: {Enter} {Esc} {Backspace} {Tab} {Up} {Down}
// {Left} {Right} {PgUp} {PgDn} {Home} {End} {Ins} {Del} {F1}..{F12}
// {Ctrl-C} (and {Ctrl-A}..{Ctrl-Z}); "{{" is a literal "{"; "{wait MS}"
// makes the keys after it arrive MS milliseconds of virtual time later.
//
// A script is checked whole when it is read, but its keys are taken from the
// text one at a time as the run asks for them, so a long script costs its
// text and no more.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keyboard.h"

namespace pc {

struct ScriptedKey {
    std::uint64_t at_ms;  // virtual time from which the key is waiting
    KeyPress key;
};

class KeyScript {
public:
    std::string error;  // empty when the script was read whole
    std::size_t error_offset = 0;

    // The next key, false after the last (or at the error).
    bool next(ScriptedKey& out);
    // All the keys from the start, for the tests.
    std::vector<ScriptedKey> keys() const;

private:
    friend  // The script keeps the text (up to an error) to take its keys from.
        KeyScript
        parse_key_script(std::string utf8);
    std::string text_;
    std::size_t pos_ = 0;
    std::uint64_t at_ms_ = 0;
};

// The script keeps the text (up to an error) to take its keys from.
KeyScript parse_key_script(std::string utf8);

}  // namespace pc
