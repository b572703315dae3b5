/*
 * Converts text between UTF-8 and code page 437 and formats printf-style text into the code page.
 * Two constant tables give the code points of the low and high bytes; the rest is stateless. UTF-8
 * input is decoded one sequence at a time and each code point looked up as a byte, while the other
 * direction looks up the code point and encodes it. The formatting functions convert their format
 * string the first way before the C library sees it.
 */
#include "core/cp437.h"

#include <array>
#include <cstdio>
#include <vector>

namespace core::cp437 {

namespace {

// Code points of the bytes 0x80-0xFF.
constexpr std::array<char16_t, 128> kHigh{
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// The PC's graphic characters shown for 0x00-0x1F.
constexpr std::array<char16_t, 32> kLow{0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
                                        0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
                                        0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
                                        0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};

}  // namespace

// The four ranges cover all 256 bytes, so there is no failure value. Byte 0x00 comes out as a
// blank, 0x0020, not as a NUL.
char32_t to_unicode(std::uint8_t byte) {
    if (byte < 0x20) return kLow[byte];
    if (byte < 0x7F) return byte;
    if (byte == 0x7F) return 0x2302;
    return kHigh[byte - 0x80u];
}

std::optional<std::uint8_t> from_unicode(char32_t cp) {
    if (cp < 0x80) return static_cast<std::uint8_t>(cp);
    // The search covers the high half only, so the graphic characters shown for 0x00-0x1F and the
    // house have no byte here. U+20A7 is found at index 30 and gives 0x9E.
    for (std::size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] == cp) return static_cast<std::uint8_t>(0x80 + i);
    return std::nullopt;
}

std::optional<char32_t> decode_utf8(std::string_view s, std::size_t& used) {
    // Set before any check, so that every failure leaves 1 and a caller that skips `used` bytes
    // always moves on.
    used = 1;
    if (s.empty()) return std::nullopt;
    const auto b0 = static_cast<unsigned char>(s[0]);
    if (b0 < 0x80) return b0;
    int len;
    char32_t cp;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        cp = b0 & 0x1Fu;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        cp = b0 & 0x0Fu;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        cp = b0 & 0x07u;
    } else
        return std::nullopt;
    if (s.size() < static_cast<std::size_t>(len)) return std::nullopt;
    for (int i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(s[static_cast<std::size_t>(i)]);
        if ((b & 0xC0) != 0x80) return std::nullopt;
        cp = (cp << 6) | (b & 0x3Fu);
    }
    // Indexed by sequence length: the smallest code point that needs that many bytes. A smaller
    // one is an overlong form, as C1 81, which would decode to 0x41, and is turned down; so are
    // surrogates and values above 0x10FFFF.
    static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    used = static_cast<std::size_t>(len);
    return cp;
}

// Expects a code point no higher than 0x10FFFF. The lead byte takes the top bits and each later
// byte six more: 0x2302 becomes E2 8C 82.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string from_utf8(std::string_view utf8) {
    std::string out;
    // Enough for any input, since each code point takes at least one byte and yields at most one.
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        // A run of ASCII passes as it is.
        std::size_t ascii = i;
        while (ascii < utf8.size() && static_cast<unsigned char>(utf8[ascii]) < 0x80) ++ascii;
        out.append(utf8, i, ascii - i);
        i = ascii;
        if (i == utf8.size()) break;
        std::size_t used = 1;
        const auto cp = decode_utf8(utf8.substr(i), used);
        // After an invalid sequence this steps one byte, so decoding resumes at the next: in E2 82
        // 41 the first two bytes are dropped singly and the "A" is kept.
        i += used;
        if (!cp) continue;
        if (const auto b = from_unicode(*cp)) out.push_back(static_cast<char>(*b));
    }
    return out;
}

std::string to_utf8(std::string_view cp437, Controls controls) {
    std::string out;
    out.reserve(cp437.size() * 2);
    for (const char c : cp437) {
        // Where char is signed, bytes from 0x80 up are negative and would pass the test below for
        // control characters without this cast.
        const auto b = static_cast<std::uint8_t>(c);
        if (b < 0x20 && controls == Controls::Keep)
            out.push_back(c);
        else
            append_utf8(out, to_unicode(b));
    }
    return out;
}

}  // namespace core::cp437

namespace core {

std::string vformat_cp437(const char* utf8_format, std::va_list args) {
    const std::string format = cp437::from_utf8(utf8_format);
    std::va_list copy;
    // The first vsnprintf uses up the list it is given, so it gets a copy and `args` stays fresh
    // for the second pass.
    va_copy(copy, args);
    char small[512];
    const int n = std::vsnprintf(small, sizeof small, format.c_str(), copy);
    va_end(copy);
    if (n < 0) return {};
    // n leaves out the terminator: 511 still fits the 512-byte buffer, 512 needs the larger one.
    if (static_cast<std::size_t>(n) < sizeof small) return std::string(small, static_cast<std::size_t>(n));
    std::vector<char> big(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(big.data(), big.size(), format.c_str(), args);
    return std::string(big.data(), static_cast<std::size_t>(n));
}

std::string format_cp437(const char* utf8_format, ...) {
    std::va_list args;
    va_start(args, utf8_format);
    std::string text = vformat_cp437(utf8_format, args);
    va_end(args);
    return text;
}

}  // namespace core
