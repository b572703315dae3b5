#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/terminal/picture_encoder.h"

namespace pc::term {
namespace {

std::vector<std::uint8_t> unbase64(const std::string& s) {
    static const std::string kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::vector<std::uint8_t> out;
    unsigned v = 0;
    int bits = 0;
    for (const char c : s) {
        const auto d = kDigits.find(c);
        if (d == std::string::npos) break;
        v = (v << 6) | static_cast<unsigned>(d);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>(v >> bits));
        }
    }
    return out;
}

// After a first whole image, only the rectangle that changed: kitty writes
// it into the image it has (its place, its size, its pixels), sixel sends
// the whole cells it touches; nothing when nothing changed.
TEST(Picture, OnlyTheChangedRectangleIsSent) {
    Screen before;
    before.bkcolor = 1;
    Screen after = before;
    after.frame.at(20, 30) = 14;
    after.frame.at(22, 31) = 14;
    PictureEncoder kitty(PictureKind::Kitty, 2);
    const std::string whole = kitty.encode(after, nullptr, {});
    EXPECT_EQ(whole.rfind("\x1b_Ga=T,i=1,f=24,o=z,C=1,q=2,s=1280,v=960,", 0), 0u) << whole.substr(0, 60);
    const PixelRect nothing, dots{20, 30, 22, 31};  // what changed: nothing, the two pixels
    EXPECT_EQ(kitty.encode(after, &nothing, {}), "");
    const std::string part = kitty.encode(after, &dots, {});
    const std::string head = "\x1b_Ga=f,i=1,r=1,X=1,f=24,o=z,q=2,x=40,y=60,s=6,v=4,m=0;";
    ASSERT_EQ(part.rfind(head, 0), 0u) << part;
    const std::size_t end = part.find("\x1b\\");
    const auto packed = unbase64(part.substr(head.size(), end - head.size()));
    std::vector<std::uint8_t> rgb(6 * 4 * 3);
    uLongf len = static_cast<uLongf>(rgb.size());
    ASSERT_EQ(uncompress(rgb.data(), &len, packed.data(), static_cast<uLong>(packed.size())), Z_OK);
    ASSERT_EQ(len, rgb.size());
    const Rgb yellow = after.rgb_of_index(14), blue = after.rgb_of_index(0);
    auto is = [&](int x, int y, Rgb c) {
        const std::size_t i = static_cast<std::size_t>((y * 6 + x) * 3);
        return rgb[i] == c.r && rgb[i + 1] == c.g && rgb[i + 2] == c.b;
    };
    EXPECT_TRUE(is(0, 0, yellow));
    EXPECT_TRUE(is(1, 1, yellow));
    EXPECT_TRUE(is(2, 0, blue));
    EXPECT_TRUE(is(5, 3, yellow));
    EXPECT_NE(part.find("\x1b_Ga=a,i=1,c=1,q=2\x1b\\"), std::string::npos);

    // A part sent in several chunks: kitty (0.26) takes a chunk that does
    // not say it is a frame's as a new image of its own and leaves the
    // frame as it was, so every chunk says which frame it writes.
    Screen noisy = before;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x) noisy.frame.at(x, y) = static_cast<std::uint8_t>((x * 7 + y * 13 + x * y) % 16);
    const PixelRect noise{0, 0, 299, 199};
    const std::string big = kitty.encode(noisy, &noise, {});
    std::size_t chunks = 0;
    for (std::size_t at = big.find("\x1b_G"); at != std::string::npos; at = big.find("\x1b_G", at + 1)) {
        if (big.compare(at, 6, "\x1b_Ga=a") == 0) continue;
        ++chunks;
        EXPECT_EQ(big.compare(at, 14, "\x1b_Ga=f,i=1,r=1"), 0) << big.substr(at, 40);
    }
    EXPECT_GT(chunks, 1u);

    // Sixel: an image of the cells the change touches, at the first of
    // them, clipped at the image's edge; the whole image when the cell is
    // not known.
    const struct {
        int x, y, scale;
        CellSize cell;
        const char* place;  // the cursor's move, then the image's raster
        int bands;
    } cases[] = {
        {20, 30, 1, {8, 16}, "\x1b[2;3H\x1bP0;1;0q\"1;1;8;16#", 3},
        {20, 30, 2, {10, 20}, "\x1b[4;5H\x1bP0;1;0q\"1;1;10;20#", 4},
        {639, 479, 1, {7, 19}, "\x1b[26;92H\x1bP0;1;0q\"1;1;3;5#", 1},
        {20, 30, 1, {}, "\x1bP0;1;0q\"1;1;640;480#", 80},
    };
    for (const auto& c : cases) {
        Screen changed = before;
        changed.frame.at(c.x, c.y) = 14;
        PictureEncoder sixel(PictureKind::Sixel, c.scale);
        const PixelRect dot{c.x, c.y, c.x, c.y};
        const std::string s = sixel.encode(changed, &dot, c.cell);
        EXPECT_EQ(s.rfind(c.place, 0), 0u) << s.substr(0, 40);
        EXPECT_EQ(std::count(s.begin(), s.end(), '-'), c.bands - 1) << c.place;
        EXPECT_EQ(sixel.encode(changed, &nothing, c.cell), "");
    }
}

}  // namespace
}  // namespace pc::term
