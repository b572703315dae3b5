#include "platform/headless/key_script.h"

#include <cstdlib>
#include <utility>

#include "platform/core/cp437.h"

namespace pc {

namespace {

struct NamedKey {
    std::string_view name;
    KeyPress key;
};

constexpr NamedKey kNames[] = {
    {"Enter", KeyPress::character(key::Enter)},  {"Esc", KeyPress::character(key::Esc)},
    {"Backspace", KeyPress::character(key::Backspace)}, {"Tab", KeyPress::character(key::Tab)},
    {"Up", KeyPress::extended(scan::Up)},        {"Down", KeyPress::extended(scan::Down)},
    {"Left", KeyPress::extended(scan::Left)},    {"Right", KeyPress::extended(scan::Right)},
    {"PgUp", KeyPress::extended(scan::PgUp)},    {"PgDn", KeyPress::extended(scan::PgDn)},
    {"Home", KeyPress::extended(scan::Home)},    {"End", KeyPress::extended(scan::End)},
    {"Ins", KeyPress::extended(scan::Ins)},      {"Del", KeyPress::extended(scan::Del)},
    {"F1", KeyPress::extended(scan::F1)},        {"F2", KeyPress::extended(scan::F2)},
    {"F3", KeyPress::extended(scan::F3)},        {"F4", KeyPress::extended(scan::F4)},
    {"F5", KeyPress::extended(scan::F5)},        {"F6", KeyPress::extended(scan::F6)},
    {"F7", KeyPress::extended(scan::F7)},        {"F8", KeyPress::extended(scan::F8)},
    {"F9", KeyPress::extended(scan::F9)},        {"F10", KeyPress::extended(scan::F10)},
    {"F11", KeyPress::extended(scan::F11)},      {"F12", KeyPress::extended(scan::F12)},
};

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
            out = KeyPress::character(static_cast<std::uint8_t>(c - 'A' + 1));
            return true;
        }
    }
    return false;
}

}  // namespace

KeyScript parse_key_script(std::string_view s) {
    KeyScript script;
    std::uint64_t at_ms = 0;
    auto fail = [&](std::string message, std::size_t offset) {
        script.error = std::move(message);
        script.error_offset = offset;
        return script;
    };
    std::size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (c == '\r') {
            script.keys.push_back({at_ms, KeyPress::character(key::Enter)});
            i += (i + 1 < s.size() && s[i + 1] == '\n') ? 2 : 1;
            continue;
        }
        if (c == '\n') {
            script.keys.push_back({at_ms, KeyPress::character(key::Enter)});
            ++i;
            continue;
        }
        if (c == '{') {
            if (i + 1 < s.size() && s[i + 1] == '{') {
                script.keys.push_back({at_ms, KeyPress::character('{')});
                i += 2;
                continue;
            }
            const std::size_t close = s.find('}', i);
            if (close == std::string_view::npos) return fail("unclosed {", i);
            const std::string_view name = s.substr(i + 1, close - i - 1);
            if (name.substr(0, 5) == "wait ") {
                const std::string digits(name.substr(5));
                if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
                    return fail("bad {wait MS}", i);
                at_ms += std::strtoull(digits.c_str(), nullptr, 10);
            } else {
                KeyPress k;
                if (!parse_name(name, k)) return fail("unknown key {" + std::string(name) + "}", i);
                script.keys.push_back({at_ms, k});
            }
            i = close + 1;
            continue;
        }
        std::size_t used = 1;
        const auto cp = cp437::decode_utf8(s.substr(i), used);
        if (!cp) return fail("invalid UTF-8", i);
        const auto byte = cp437::from_unicode(*cp);
        if (!byte || *byte == 0) return fail("a character that code page 437 lacks", i);
        script.keys.push_back({at_ms, KeyPress::character(*byte)});
        i += used;
    }
    return script;
}

}  // namespace pc
