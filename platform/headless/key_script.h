#pragma once
// Key scripts for the headless front end. UTF-8 text; each character is one
// key press (turned into code page 437; characters it lacks are an error);
// a line end is Enter ("\r\n" counts once); "{Name}" presses a key without
// a character or a control key: {Enter} {Esc} {Backspace} {Tab} {Up} {Down}
// {Left} {Right} {PgUp} {PgDn} {Home} {End} {Ins} {Del} {F1}..{F12}
// {Ctrl-C} (and {Ctrl-A}..{Ctrl-Z}); "{{" is a literal "{"; "{wait MS}"
// makes the keys after it arrive MS milliseconds of virtual time later.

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

struct KeyScript {
    std::vector<ScriptedKey> keys;
    std::string error;  // empty when the script was read whole
    std::size_t error_offset = 0;
};

KeyScript parse_key_script(std::string_view utf8);

}  // namespace pc
