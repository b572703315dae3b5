#include "platform/terminal/terminal_keys.h"

#include <charconv>

#include "core/cp437.h"

namespace pc::term {

namespace {

constexpr char kEsc = '\x1b';
// Longer sequences are not keys; longer strings not replies we asked for.
constexpr std::size_t kMaxSequence = 64;
constexpr std::size_t kMaxString = 4096;

// ESC and one of these begin a string: APC, DCS, OSC, SOS, PM.
bool starts_string(std::string_view s) {
    return s.size() >= 2 && s[0] == '\x1b' && (s[1] == '_' || s[1] == 'P' || s[1] == ']' || s[1] == 'X' || s[1] == '^');
}

// The numbers of a CSI sequence's parameters ("1;5" -> 1, 5); empty ones 0.
std::vector<int> parameters(std::string_view p) {
    std::vector<int> out;
    for (;;) {
        const std::size_t semi = p.find(';');
        const std::string_view one = p.substr(0, semi);
        int n = 0;
        std::from_chars(one.data(), one.data() + one.size(), n);
        out.push_back(n);
        if (semi == std::string_view::npos) return out;
        p.remove_prefix(semi + 1);
    }
}

std::optional<std::uint8_t> scan_of_final(char final) {
    switch (final) {
        case 'A': return scan::Up;
        case 'B': return scan::Down;
        case 'C': return scan::Right;
        case 'D': return scan::Left;
        case 'H': return scan::Home;
        case 'F': return scan::End;
        case 'P': return scan::F1;
        case 'Q': return scan::F2;
        case 'R': return scan::F3;
        case 'S': return scan::F4;
        default: return std::nullopt;
    }
}

// CSI n ~ (VT220 style: xterm, the Linux console, tmux, screen, rxvt).
std::optional<std::uint8_t> scan_of_tilde(int n) {
    switch (n) {
        case 1:
        case 7: return scan::Home;
        case 2: return scan::Ins;
        case 3: return scan::Del;
        case 4:
        case 8: return scan::End;
        case 5: return scan::PgUp;
        case 6: return scan::PgDn;
        case 11: return scan::F1;
        case 12: return scan::F2;
        case 13: return scan::F3;
        case 14: return scan::F4;
        case 15: return scan::F5;
        case 17: return scan::F6;
        case 18: return scan::F7;
        case 19: return scan::F8;
        case 20: return scan::F9;
        case 21: return scan::F10;
        case 23: return scan::F11;
        case 24: return scan::F12;
        default: return std::nullopt;
    }
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes, std::uint64_t now_ms) {
    if (bytes.empty()) return;
    pending_.append(bytes);
    last_byte_ms_ = now_ms;
}

std::optional<std::uint64_t> KeyDecoder::deadline() const {
    if (pending_.empty()) return std::nullopt;
    return last_byte_ms_ + (starts_string(pending_) ? kReplyTimeoutMs : kEscTimeoutMs);
}

std::optional<PixelSize> KeyDecoder::take_window_pixels() {
    auto p = window_pixels_;
    window_pixels_.reset();
    return p;
}

std::vector<KeyPress> KeyDecoder::take(std::uint64_t now_ms) {
    std::vector<KeyPress> out;
    const bool timed_out = now_ms >= last_byte_ms_ + kEscTimeoutMs;
    std::size_t at = 0;
    while (at < pending_.size()) {
        const std::string_view rest = std::string_view(pending_).substr(at);
        const std::size_t used = decode_one(rest, out);
        if (used > 0) {
            at += used;
            continue;
        }
        if (starts_string(rest)) {
            // A reply cut short: dropped with what it held, up to a byte
            // no reply holds.
            if (now_ms < last_byte_ms_ + kReplyTimeoutMs) break;
            at += 2;
            while (at < pending_.size() && static_cast<std::uint8_t>(pending_[at]) >= 0x20 && pending_[at] != kEsc)
                ++at;
            continue;
        }
        if (!timed_out) break;
        // Nothing more came: an Esc that starts it was the key; a broken
        // character is dropped.
        if (rest.front() == kEsc) out.push_back(KeyPress::character(key::Esc));
        at += 1;
        if (rest.front() != kEsc) {
            while (at < pending_.size() && (static_cast<std::uint8_t>(pending_[at]) & 0xC0) == 0x80) ++at;
        }
    }
    pending_.erase(0, at);
    return out;
}

std::size_t KeyDecoder::decode_one(std::string_view in, std::vector<KeyPress>& out) {
    const auto b = static_cast<std::uint8_t>(in.front());
    if (b == 0x1B) return decode_escape(in, out);
    if (b < 0x80) {
        if (b == 0x7F)
            out.push_back(KeyPress::character(key::Backspace));
        else if (b != 0)
            out.push_back(KeyPress::character(b));  // Ctrl-Space has no PC code of its own
        return 1;
    }
    if (!codeset_.is_utf8()) {
        const std::optional<char32_t> ch = codeset_.char_of(b);
        const std::optional<std::uint8_t> byte = ch ? core::cp437::from_unicode(*ch) : std::nullopt;
        if (byte && *byte >= 0x20) out.push_back(KeyPress::character(*byte));
        return 1;
    }
    // UTF-8: wait for the rest of a character split across reads.
    const std::size_t need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    std::size_t have = 1;
    while (have < need && have < in.size() && (static_cast<std::uint8_t>(in[have]) & 0xC0) == 0x80) ++have;
    if (have < need && have == in.size()) return 0;
    std::size_t used = 1;
    const std::optional<char32_t> cp = core::cp437::decode_utf8(in.substr(0, have), used);
    if (cp) {
        const std::optional<std::uint8_t> byte = core::cp437::from_unicode(*cp);
        // A character the code page shows in a control position must not
        // pose as a control key.
        if (byte && *byte >= 0x20) out.push_back(KeyPress::character(*byte));
    }
    return used > 0 ? used : 1;
}

std::size_t KeyDecoder::decode_escape(std::string_view in, std::vector<KeyPress>& out) {
    if (in.size() < 2) return 0;
    const char kind = in[1];
    if (kind == '[') {
        // Linux console F1-F5: ESC [ [ A..E
        if (in.size() >= 3 && in[2] == '[') {
            if (in.size() < 4) return 0;
            if (in[3] >= 'A' && in[3] <= 'E')
                out.push_back(KeyPress::extended(static_cast<std::uint8_t>(scan::F1 + (in[3] - 'A'))));
            return 4;
        }
        std::size_t i = 2;
        while (i < in.size() && i < kMaxSequence) {
            const auto c = static_cast<std::uint8_t>(in[i]);
            if (c >= 0x40 && c <= 0x7E) break;
            if (c < 0x20 || c > 0x3F) {
                // Not a sequence after all: the Esc was a key of its own.
                out.push_back(KeyPress::character(key::Esc));
                return 1;
            }
            ++i;
        }
        if (i >= kMaxSequence) return i;  // garbage: dropped
        if (i >= in.size()) return 0;
        const std::string_view params = in.substr(2, i - 2);
        const char final = in[i];
        const bool private_marker = !params.empty() && (params[0] < '0' || params[0] > ';');
        if (private_marker) {
            // A reply (device attributes ...); XTSMGRAPHICS's for sixels
            // is CSI ? 2 ; 0 ; width ; height S.
            if (final == 'c' && params[0] == '?') ++device_attributes_;
            if (final == 'S' && params[0] == '?') {
                const std::vector<int> p = parameters(params.substr(1));
                if (p.size() == 4 && p[0] == 2 && p[1] == 0 && p[2] > 0 && p[3] > 0)
                    graphics_limit_ = PixelSize{p[2], p[3]};
            }
            return i + 1;
        }
        const std::vector<int> p = parameters(params);
        if (final == '~') {
            if (const auto sc = scan_of_tilde(p[0])) out.push_back(KeyPress::extended(*sc));
        } else if (final == 't') {
            if (p.size() == 3 && p[1] > 0 && p[2] > 0) {
                if (p[0] == 4) window_pixels_ = PixelSize{p[2], p[1]};
                if (p[0] == 6) cell_pixels_ = PixelSize{p[2], p[1]};
            }
        } else if (const auto sc = scan_of_final(final)) {
            // CSI 1;5P is Ctrl+F1; CSI 2;3R would be a cursor report, never asked for.
            out.push_back(KeyPress::extended(*sc));
        }
        return i + 1;
    }
    if (kind == 'O') {
        if (in.size() < 3) return 0;
        const char c = in[2];
        if (const auto sc = scan_of_final(c))
            out.push_back(KeyPress::extended(*sc));
        else if (c == 'M')
            out.push_back(KeyPress::character(key::Enter));  // keypad Enter
        else if (c >= 'p' && c <= 'y')
            out.push_back(KeyPress::character(static_cast<std::uint8_t>('0' + (c - 'p'))));
        return 3;
    }
    if (kind == '_' || kind == 'P' || kind == ']' || kind == 'X' || kind == '^') {
        // A string (a terminal's reply), up to ST (ESC \) or, for OSC, BEL.
        for (std::size_t i = 2; i < in.size() && i < kMaxString; ++i) {
            if (in[i] == '\a') return i + 1;
            if (in[i] == kEsc) {
                if (i + 1 >= in.size()) return 0;
                if (in[i + 1] == '\\') return i + 2;
                return i;  // cut short by the next sequence: dropped
            }
        }
        return in.size() >= kMaxString ? kMaxString : 0;
    }
    // Esc, then a key typed with Alt (or quickly after it): both.
    out.push_back(KeyPress::character(key::Esc));
    return 1;
}

}  // namespace pc::term
