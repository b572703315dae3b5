#pragma once
// The character set the terminal speaks, as the locale names it
// (nl_langinfo(CODESET) of LC_CTYPE, without changing the program's own
// locale). UTF-8 is written and read as UTF-8. Any other codeset is taken
// as an 8-bit set whose bytes glibc's iconv knows (ISO-8859-1, ISO-8859-15,
// CP437, KOI8-R ...); the C locale's ASCII counts as ISO-8859-1, which is
// what terminals in that locale show and send for bytes from 0x80 on.
// A codeset iconv does not know reads as ISO-8859-1 too.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pc::term {

class Codeset {
public:
    // UTF-8.
    Codeset() = default;
    // The codeset of the environment's LC_CTYPE (LC_ALL, LC_CTYPE, LANG).
    static Codeset of_locale();
    // The codeset iconv calls `name`.
    static Codeset named(const std::string& name);

    bool is_utf8() const { return utf8_; }
    const std::string& name() const { return name_; }
    // The byte that shows `ch` in this 8-bit set; nullopt when the set has
    // none (or it is UTF-8).
    std::optional<std::uint8_t> byte_of(char32_t ch) const;
    // The character a byte from 0x80 on stands for; nullopt when none.
    std::optional<char32_t> char_of(std::uint8_t byte) const;
    // UTF-8 text in this codeset; characters it has not become '?'.
    std::string encode(const std::string& utf8) const;

private:
    bool utf8_ = true;
    std::string name_ = "UTF-8";
    std::array<char32_t, 256> chars_{};                     // 0: no character
    std::vector<std::pair<char32_t, std::uint8_t>> bytes_;  // sorted by character
};

}  // namespace pc::term
