/*
 * Turns a key script's text into timed key presses, one key per call of step. parse_key_script
 * runs step over the whole text once and drops the keys, only to find the first error, and keeps
 * the text before it. KeyScript::next later runs the same step over that kept text as keys are
 * asked for, so the check and the reading cannot disagree. The byte position and the virtual time
 * are passed by reference and carry over from one call to the next.
 */
#include "platform/headless/key_script.h"

#include <cstdlib>
#include <utility>

#include "core/cp437.h"

namespace pc {

namespace {

struct NamedKey {
    std::string_view name;
    KeyPress key;
};

constexpr NamedKey kNames[] = {
    {"Enter", KeyPress::character(key::Enter)},
    {"Esc", KeyPress::character(key::Esc)},
    {"Backspace", KeyPress::character(key::Backspace)},
    {"Tab", KeyPress::character(key::Tab)},
    {"Up", KeyPress::extended(scan::Up)},
    {"Down", KeyPress::extended(scan::Down)},
    {"Left", KeyPress::extended(scan::Left)},
    {"Right", KeyPress::extended(scan::Right)},
    {"PgUp", KeyPress::extended(scan::PgUp)},
    {"PgDn", KeyPress::extended(scan::PgDn)},
    {"Home", KeyPress::extended(scan::Home)},
    {"End", KeyPress::extended(scan::End)},
    {"Ins", KeyPress::extended(scan::Ins)},
    {"Del", KeyPress::extended(scan::Del)},
    {"F1", KeyPress::extended(scan::F1)},
    {"F2", KeyPress::extended(scan::F2)},
    {"F3", KeyPress::extended(scan::F3)},
    {"F4", KeyPress::extended(scan::F4)},
    {"F5", KeyPress::extended(scan::F5)},
    {"F6", KeyPress::extended(scan::F6)},
    {"F7", KeyPress::extended(scan::F7)},
    {"F8", KeyPress::extended(scan::F8)},
    {"F9", KeyPress::extended(scan::F9)},
    {"F10", KeyPress::extended(scan::F10)},
    {"F11", KeyPress::extended(scan::F11)},
    {"F12", KeyPress::extended(scan::F12)},
};

// Names must match exactly, so {enter} is unknown; only the letter after "Ctrl-" may be of either
// case. `out` is left as it was when nothing matches.
bool parse_name(std::string_view name, KeyPress& out) {
    for (const auto& n : kNames) {
        if (n.name == name) {
            out = n.key;
            return true;
        }
    }
    if (name.size() == 6 && name.substr(0, 5) == "Ctrl-") {
        char c = name[5];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c >= 'A' && c <= 'Z') {
            // A control code is the letter's place in the alphabet: for {Ctrl-C}, 'C' - 'A' + 1
            // gives 3.
            out = KeyPress::character(static_cast<std::uint8_t>(c - 'A' + 1));
            return true;
        }
    }
    return false;
}

}  // namespace

namespace {

// The script's next key from byte i (which moves past it): true with the
// key; false at the end, or with `error` set at the byte `i` then names.
bool step(std::string_view s, std::size_t& i, std::uint64_t& at_ms, ScriptedKey& out, std::string& error) {
    // Only a wait goes round the loop again; every other branch returns.
    while (i < s.size()) {
        const char c = s[i];
        if (c == '\r') {
            out = {at_ms, KeyPress::character(key::Enter)};
            i += (i + 1 < s.size() && s[i + 1] == '\n') ? 2 : 1;
            return true;
        }
        if (c == '\n') {
            out = {at_ms, KeyPress::character(key::Enter)};
            ++i;
            return true;
        }
        if (c == '{') {
            // Tested before the search for "}", or "{{" would be taken as the start of a key's
            // name.
            if (i + 1 < s.size() && s[i + 1] == '{') {
                out = {at_ms, KeyPress::character('{')};
                i += 2;
                return true;
            }
            const std::size_t close = s.find('}', i);
            if (close == std::string_view::npos) {
                error = "unclosed {";
                return false;
            }
            const std::string_view name = s.substr(i + 1, close - i - 1);
            if (name.substr(0, 5) == "wait ") {
                const std::string digits(name.substr(5));
                // strtoull would accept blanks and a sign, so anything but digits is refused
                // first. Nine digits at most keep a single wait below 1,000,000,000 ms.
                if (digits.empty() || digits.size() > 9 ||
                    digits.find_first_not_of("0123456789") != std::string::npos) {
                    error = "bad {wait MS}";
                    return false;
                }
                // Waits add up: "{wait 100}a{wait 50}b" gives a at 100 and b at 150. A wait at the
                // end of the text moves the time but yields no key.
                at_ms += std::strtoull(digits.c_str(), nullptr, 10);
                i = close + 1;
                continue;
            }
            KeyPress k;
            // On an error i still stands on the "{", which is the offset that gets reported.
            if (!parse_name(name, k)) {
                error = "unknown key {" + std::string(name) + "}";
                return false;
            }
            out = {at_ms, k};
            i = close + 1;
            return true;
        }
        std::size_t used = 1;
        const auto cp = core::cp437::decode_utf8(s.substr(i), used);
        if (!cp) {
            error = "invalid UTF-8";
            return false;
        }
        const auto byte = core::cp437::from_unicode(*cp);
        // Byte 0 is refused like a missing character, so a NUL in the text never becomes a key.
        if (!byte || *byte == 0) {
            error = "a character that code page 437 lacks";
            return false;
        }
        out = {at_ms, KeyPress::character(*byte)};
        i += used;
        return true;
    }
    return false;
}

}  // namespace

KeyScript parse_key_script(std::string text) {
    KeyScript script;
    std::size_t i = 0;
    std::uint64_t at_ms = 0;
    ScriptedKey key;
    // step returns false both at the end and at an error; only the error text tells the two apart.
    while (step(text, i, at_ms, key, script.error)) {}
    if (!script.error.empty()) {
        script.error_offset = i;
        // For "ab{foo}" the offset is 2 and "ab" is kept, so next() gives two keys and then false.
        text.resize(i);  // the keys before the error
    }
    script.text_ = std::move(text);
    return script;
}

// At the end of the text the position stays there, so further calls go on returning false.
bool KeyScript::next(ScriptedKey& out) {
    std::string none;  // the text holds no error: it was cut before one
    return step(text_, pos_, at_ms_, out, none);
}

// Works on a rewound copy, so a run that is partway through the script keeps its place.
std::vector<ScriptedKey> KeyScript::keys() const {
    KeyScript from_start = *this;
    from_start.pos_ = 0;
    from_start.at_ms_ = 0;
    std::vector<ScriptedKey> all;
    for (ScriptedKey k; from_start.next(k);) all.push_back(k);
    return all;
}

}  // namespace pc
