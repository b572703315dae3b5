#pragma once
// Code page 437 <-> UTF-8. The program's sources are UTF-8; what reaches the
// screen, the data files and the printer is code page 437.

#include <cstdarg>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace core::cp437 {

// The Unicode code point shown for a code-page-437 byte (0x00-0x1F as the
// PC's graphic characters, 0x7F as the house).
char32_t to_unicode(std::uint8_t byte);
// The byte for a code point, when code page 437 has it. Control characters
// below 0x20 map to themselves.
std::optional<std::uint8_t> from_unicode(char32_t cp);

// UTF-8 text to code-page-437 bytes; code points without a byte are dropped,
// bytes that are not valid UTF-8 are dropped.
std::string from_utf8(std::string_view utf8);
// Code-page-437 bytes to UTF-8. Bytes below 0x20 are kept as the control
// characters they are, or shown as the graphic characters of their
// glyphs with Controls::AsGraphics.
enum class Controls { Keep, AsGraphics };
std::string to_utf8(std::string_view cp437, Controls controls = Controls::Keep);

// Decodes one UTF-8 sequence at the start of `s`; returns the code point and
// the bytes used, or nullopt (with `used` 1) for an invalid sequence.
std::optional<char32_t> decode_utf8(std::string_view s, std::size_t& used);
void append_utf8(std::string& out, char32_t cp);

}  // namespace core::cp437

namespace core {

// Formats like printf into a code-page-437 string (files, printer): the
// format (UTF-8) is turned into code page 437, then formatted with C
// semantics; %s values pass as code-page-437 bytes.
std::string format_cp437(const char* utf8_format, ...) __attribute__((format(printf, 1, 2)));
std::string vformat_cp437(const char* utf8_format, std::va_list args) __attribute__((format(printf, 1, 0)));

}  // namespace core
