#pragma once
// The 8x16 console font in code-page-437 order: 256 glyphs of 16 rows, the
// top row first, bit 7 the leftmost pixel. Made at build time from the
// system's VGA console font.

#include <cstdint>

namespace pc {
extern const std::uint8_t kConsoleFont[256][16];
}
