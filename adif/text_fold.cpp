/*
 * Converts text in both directions through single code points, with the tables and the switch in
 * ascii_fold as the shared fallback spelling. to_ascii maps each log byte to Unicode and then
 * folds it, while to_log_word decodes a value, trims it, and looks for a code-page byte before it
 * folds. Both put '?' where nothing fits and set lossy. terminal_safe and echoed stand apart from
 * this and prepare text for messages. No state is kept between calls.
 */
#include "adif/text_fold.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <vector>

#include "core/cp437.h"

namespace adif {

namespace {

// U+00A0 to U+00FF.
constexpr std::array<const char*, 96> kLatin1{
    " ",     "!",   "c", nullptr, nullptr, nullptr, "|",     nullptr,  // A0-A7
    nullptr, "(C)", "a", "<<",    nullptr, "-",     "(R)",   nullptr,  // A8-AF
    nullptr, "+/-", "2", "3",     "'",     "u",     nullptr, ".",      // B0-B7
    nullptr, "1",   "o", ">>",    "1/4",   "1/2",   "3/4",   "?",      // B8-BF
    "A",     "A",   "A", "A",     "A",     "A",     "AE",    "C",      // C0-C7
    "E",     "E",   "E", "E",     "I",     "I",     "I",     "I",      // C8-CF
    "D",     "N",   "O", "O",     "O",     "O",     "O",     "x",      // D0-D7
    "O",     "U",   "U", "U",     "U",     "Y",     "TH",    "ss",     // D8-DF
    "a",     "a",   "a", "a",     "a",     "a",     "ae",    "c",      // E0-E7
    "e",     "e",   "e", "e",     "i",     "i",     "i",     "i",      // E8-EF
    "d",     "n",   "o", "o",     "o",     "o",     "o",     nullptr,  // F0-F7
    "o",     "u",   "u", "u",     "u",     "y",     "th",    "y"};     // F8-FF

// U+0100 to U+017F (Latin Extended-A): the base letters.
constexpr std::array<const char*, 128> kLatinExtA{
    "A", "a", "A",  "a",  "A", "a", "C", "c", "C", "c", "C", "c", "C", "c", "D", "d",   // 0100
    "D", "d", "E",  "e",  "E", "e", "E", "e", "E", "e", "E", "e", "G", "g", "G", "g",   // 0110
    "G", "g", "G",  "g",  "H", "h", "H", "h", "I", "i", "I", "i", "I", "i", "I", "i",   // 0120
    "I", "i", "IJ", "ij", "J", "j", "K", "k", "k", "L", "l", "L", "l", "L", "l", "L",   // 0130
    "l", "L", "l",  "N",  "n", "N", "n", "N", "n", "n", "N", "n", "O", "o", "O", "o",   // 0140
    "O", "o", "OE", "oe", "R", "r", "R", "r", "R", "r", "S", "s", "S", "s", "S", "s",   // 0150
    "S", "s", "T",  "t",  "T", "t", "T", "t", "U", "u", "U", "u", "U", "u", "U", "u",   // 0160
    "U", "u", "U",  "u",  "W", "w", "Y", "y", "Y", "Z", "z", "Z", "z", "Z", "z", "s"};  // 0170

// Tab and the line ends are below 0x20, so to_log_word must ask this before its control-character
// test, or they would become '?' instead of '_'. The no-break space counts too, both at the ends
// and inside a value.
bool is_blank(char32_t cp) {
    return cp == ' ' || cp == '\t' || cp == '\n' || cp == '\r' || cp == '\v' || cp == '\f' || cp == 0x00A0;
}

// The value's characters: UTF-8 when it is valid UTF-8, else Latin-1 bytes.
std::vector<char32_t> code_points(std::string_view value) {
    std::vector<char32_t> cps;
    // There are never more characters than bytes, so neither reading outgrows this.
    cps.reserve(value.size());
    for (std::size_t i = 0; i < value.size();) {
        std::size_t used = 0;
        const std::optional<char32_t> cp = core::cp437::decode_utf8(value.substr(i), used);
        if (!cp) {
            // One bad sequence discards what was decoded so far and rereads the whole value as
            // Latin-1; the two readings are never mixed. "Citt" followed by a lone E0 thus ends in
            // U+00E0. The cast to unsigned char keeps bytes from 0x80 up from being sign-extended
            // into huge code points.
            cps.clear();
            for (const char c : value) cps.push_back(static_cast<unsigned char>(c));
            return cps;
        }
        cps.push_back(*cp);
        i += used;
    }
    return cps;
}

}  // namespace

// Plain ASCII also gives nullptr, so callers must deal with it before they take nullptr as "no
// spelling". The strings are literals, never to be freed.
const char* ascii_fold(char32_t cp) {
    // U+00E9 gives index 0xE9 - 0xA0 = 73, which holds "e". Entries that are nullptr have no ASCII
    // spelling.
    if (cp >= 0xA0 && cp <= 0xFF) return kLatin1[cp - 0xA0];
    if (cp >= 0x100 && cp <= 0x17F) return kLatinExtA[cp - 0x100];
    switch (cp) {
        case 0x0192: return "f";
        case 0x20A7: return "Pts";
        case 0x2013:
        case 0x2014: return "-";
        case 0x2018:
        case 0x2019: return "'";
        case 0x201C:
        case 0x201D: return "\"";
        case 0x2026: return "...";
        default: return nullptr;
    }
}

AsciiText to_ascii(std::string_view cp437, Blanks blanks) {
    AsciiText out;
    // Only a starting size: a fold can be longer than its byte, as E1 (ß) becomes "ss".
    out.text.reserve(cp437.size());
    for (const char c : cp437) {
        const auto b = static_cast<unsigned char>(c);
        // Must come before the printable range, which contains '_' and would keep it as it is.
        if (b == '_' && blanks == Blanks::FromUnderscore) {
            out.text.push_back(' ');
        } else if (b >= 0x20 && b < 0x7F) {
            out.text.push_back(c);
        } else if (const char* folded = ascii_fold(core::cp437::to_unicode(b))) {
            out.text += folded;
        } else {
            out.text.push_back('?');
            out.lossy = true;
        }
    }
    return out;
}

LogWord to_log_word(std::string_view value, std::size_t max_bytes) {
    // ASCII, as most values are: each byte its own character, the same in
    // code page 437.
    if (std::all_of(value.begin(), value.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        // Gives the same word as the general path below without building a vector of code points.
        // An empty or all-blank value leaves first == last and so an empty word.
        std::size_t first = 0, last = value.size();
        while (first < last && is_blank(static_cast<unsigned char>(value[first]))) ++first;
        while (last > first && is_blank(static_cast<unsigned char>(value[last - 1]))) --last;
        LogWord out;
        out.word.reserve(last - first);
        for (std::size_t i = first; i < last; ++i) {
            const char c = value[i];
            if (is_blank(static_cast<unsigned char>(c))) {
                out.word.push_back('_');
            } else if (c < 0x20 || c == 0x7F) {
                out.word.push_back('?');
                out.lossy = true;
            } else {
                out.word.push_back(c);
            }
        }
        // Here one character is one byte, so the cut falls between characters.
        if (out.word.size() > max_bytes) {
            out.word.resize(max_bytes);
            out.cut = true;
        }
        return out;
    }
    std::vector<char32_t> cps = code_points(value);
    std::size_t first = 0, last = cps.size();
    while (first < last && is_blank(cps[first])) ++first;
    while (last > first && is_blank(cps[last - 1])) --last;

    LogWord out;
    for (std::size_t i = first; i < last; ++i) {
        const char32_t cp = cps[i];
        if (is_blank(cp)) {
            out.word.push_back('_');
            continue;
        }
        if (cp < 0x20 || cp == 0x7F) {  // control characters: none in a word
            out.word.push_back('?');
            out.lossy = true;
            continue;
        }
        // The code page goes first so that accents it has survive: é is stored as byte 82, and
        // folding first would reduce it to "e".
        if (const std::optional<std::uint8_t> byte = core::cp437::from_unicode(cp)) {
            out.word.push_back(static_cast<char>(*byte));
        } else if (const char* folded = ascii_fold(cp)) {
            out.word += folded;
        } else {
            out.word.push_back('?');
            out.lossy = true;
        }
    }
    // The limit counts bytes after folding, so a character spelled with several letters, such as Œ
    // as "OE", uses up more than one.
    if (out.word.size() > max_bytes) {
        out.word.resize(max_bytes);
        out.cut = true;
    }
    return out;
}

std::string terminal_safe(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    char code[16];
    for (std::size_t i = 0; i < text.size();) {
        std::size_t used = 0;
        const std::optional<char32_t> cp = core::cp437::decode_utf8(text.substr(i), used);
        if (!cp) {
            std::snprintf(code, sizeof code, "\\x%02X", static_cast<unsigned char>(text[i]));
            out += code;
            // Stepping a single byte lets decoding pick up again at the next valid character.
            i += 1;
            continue;
        }
        if (*cp < 0x20 || *cp == 0x7F) {
            std::snprintf(code, sizeof code, "\\x%02X", static_cast<unsigned>(*cp));
            out += code;
        } else if (*cp >= 0x80 && *cp <= 0x9F) {
            std::snprintf(code, sizeof code, "\\u%04X", static_cast<unsigned>(*cp));
            out += code;
        } else {
            out.append(text.substr(i, used));
        }
        i += used;
    }
    return out;
}

std::string echoed(std::string_view text) {
    if (text.size() <= kEchoedBytes) return std::string(text);
    // text[cut] is the first byte left out, and it exists because the text is longer than the
    // limit. While it is a continuation byte (10xxxxxx) the cut moves back: with a two-byte
    // character at 63 and 64, cut becomes 63 and the whole character is dropped. The "…" comes on
    // top of the limit.
    std::size_t cut = kEchoedBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return std::string(text.substr(0, cut)) + "…";
}

}  // namespace adif
