// The console font came through whole and in code-page-437 order: known
// glyphs, row by row (bit 7 the leftmost pixel).
#include "platform/console_font.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace {

using Rows = std::array<std::uint8_t, 16>;

TEST(ConsoleFont, KnownGlyphsAreWhereCodePage437PutsThem) {
    struct Case {
        int code;
        const char* what;
        Rows rows;
    };
    const Case cases[] = {
        {0x00, "blank", {}},
        {0x20, "space", {}},
        {0x41, "A", {0, 0, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0xC6, 0, 0, 0, 0}},
        {0xC9,
         "double box corner, top left",
         {0, 0, 0, 0, 0, 0x3F, 0x30, 0x37, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36}},
        {0xBB,
         "double box corner, top right",
         {0, 0, 0, 0, 0, 0xFE, 0x06, 0xF6, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36}},
        {0xDB,
         "full block",
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {0xDC, "lower half block", {0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {0xDD,
         "left half block",
         {0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0}},
    };
    for (const Case& c : cases)
        for (std::size_t r = 0; r < 16; ++r)
            EXPECT_EQ(pc::kConsoleFont[c.code][r], c.rows[r]) << c.what << " row " << r;
}

// The accented small letters the screens print: the base letter's body
// under an accent in the top rows, the grave falling to the right and the
// acute to the left.
TEST(ConsoleFont, AccentedLettersSitOnTheirBaseLetters) {
    enum class Accent { Grave, Acute };
    struct Case {
        int accented, base;
        Accent accent;
    };
    const Case cases[] = {{0x85, 'a', Accent::Grave}, {0x8A, 'e', Accent::Grave}, {0x82, 'e', Accent::Acute},
                          {0x8D, 'i', Accent::Grave}, {0x95, 'o', Accent::Grave}, {0x97, 'u', Accent::Grave},
                          {0xA0, 'a', Accent::Acute}};
    for (const Case& c : cases) {
        const std::uint8_t* glyph = pc::kConsoleFont[c.accented];
        for (std::size_t r = 5; r < 16; ++r)
            EXPECT_EQ(glyph[r], pc::kConsoleFont[c.base][r]) << std::hex << c.accented << " row " << r;
        ASSERT_NE(glyph[1], 0) << std::hex << c.accented;
        ASSERT_NE(glyph[2], 0) << std::hex << c.accented;
        // Bit 7 is the leftmost pixel: a larger row value lies further left.
        if (c.accent == Accent::Grave)
            EXPECT_GT(glyph[1], glyph[2]) << std::hex << c.accented;
        else
            EXPECT_LT(glyph[1], glyph[2]) << std::hex << c.accented;
    }
}

}  // namespace
