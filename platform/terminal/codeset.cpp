/*
 * Builds a table from each byte of an 8-bit codeset to its Unicode character by running the bytes
 * through iconv one at a time, then inverts it into a list sorted by character. Lookups by byte
 * index the table, lookups by character search the list, and text is encoded through the latter.
 * For UTF-8 both stay empty and text passes through unchanged.
 */
#include "platform/terminal/codeset.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cstring>

#include "core/cp437.h"

namespace pc::term {

namespace {

bool names_utf8(std::string n) {
    std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return n == "UTF-8" || n == "UTF8";
}

}  // namespace

Codeset Codeset::of_locale() {
    // A locale object of its own: the program's global locale stays "C".
    const locale_t loc = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    if (!loc) return named("ANSI_X3.4-1968");  // a locale that is not installed: as the C locale
    // Copied into a string before freelocale, since the returned pointer may not outlive the
    // locale object.
    const std::string name = ::nl_langinfo_l(CODESET, loc);
    ::freelocale(loc);
    return named(name);
}

Codeset Codeset::named(const std::string& name) {
    Codeset c;
    c.name_ = name;
    if (names_utf8(name)) return c;
    c.utf8_ = false;
    const bool ascii = name == "ANSI_X3.4-1968" || name == "ASCII" || name == "US-ASCII";
    iconv_t cd = ::iconv_open("UTF-32LE", ascii ? "ISO-8859-1" : name.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) cd = ::iconv_open("UTF-32LE", "ISO-8859-1");
    for (int b = 0; b < 256; ++b) {
        if (cd == reinterpret_cast<iconv_t>(-1)) {
            // With no converter at all, each byte maps to the code point of equal value, which is
            // ISO-8859-1.
            c.chars_[static_cast<std::size_t>(b)] = static_cast<char32_t>(b);
            continue;
        }
        char in = static_cast<char>(b);
        unsigned char out[8] = {};
        char* ip = &in;
        char* op = reinterpret_cast<char*>(out);
        std::size_t il = 1, ol = sizeof out;
        ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // Only a byte that gives exactly one UTF-32 unit, 4 of the 8 output bytes, is kept; an
        // invalid byte or a lone multibyte lead leaves its entry 0.
        if (::iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1) || ol != sizeof out - 4) continue;
        // Little-endian: AC 20 00 00 becomes U+20AC.
        c.chars_[static_cast<std::size_t>(b)] =
            static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | static_cast<std::uint32_t>(out[3]) << 24);
    }
    if (cd != reinterpret_cast<iconv_t>(-1)) ::iconv_close(cd);
    for (int b = 0; b < 256; ++b) {
        const char32_t ch = c.chars_[static_cast<std::size_t>(b)];
        // 0 marks an unmapped byte, except at byte 0, where it is NUL itself.
        if (ch != 0 || b == 0) c.bytes_.emplace_back(ch, static_cast<std::uint8_t>(b));
    }
    std::sort(c.bytes_.begin(), c.bytes_.end());
    return c;
}

std::optional<std::uint8_t> Codeset::byte_of(char32_t ch) const {
    // Pairing with byte 0 lands on the lowest byte when several map to the same character.
    const auto it = std::lower_bound(bytes_.begin(), bytes_.end(), std::make_pair(ch, std::uint8_t{0}));
    if (it == bytes_.end() || it->first != ch) return std::nullopt;
    return it->second;
}

std::string Codeset::encode(const std::string& utf8) const {
    if (utf8_) return utf8;
    std::string out;
    for (std::size_t at = 0; at < utf8.size();) {
        std::size_t used = 1;
        const std::optional<char32_t> ch = core::cp437::decode_utf8(std::string_view(utf8).substr(at), used);
        const std::optional<std::uint8_t> byte = ch ? byte_of(*ch) : std::nullopt;
        out += byte ? static_cast<char>(*byte) : '?';
        at += used;
    }
    return out;
}

std::optional<char32_t> Codeset::char_of(std::uint8_t byte) const {
    const char32_t ch = chars_[byte];
    if (ch == 0 && byte != 0) return std::nullopt;
    return ch;
}

}  // namespace pc::term
