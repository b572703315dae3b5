#pragma once
// The screen's storage: a 640x480 bitmap of colour indices 0-15, one byte a
// pixel, row-major, origin top-left, y downwards. It knows nothing of drawing;
// the drawing verbs live in Graphics.

#include <array>
#include <cstdint>

namespace pc {

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 480;

struct Frame {
    std::array<std::uint8_t, kScreenWidth * kScreenHeight> pixels{};

    static constexpr bool contains(int x, int y) {
        return x >= 0 && y >= 0 && x < kScreenWidth && y < kScreenHeight;
    }
    std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * kScreenWidth + x)]; }
    std::uint8_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y * kScreenWidth + x)]; }
    void fill(std::uint8_t colour) { pixels.fill(colour); }
};

// The standard 16-colour EGA/VGA palette, as 8-bit RGB.
struct Rgb {
    std::uint8_t r, g, b;
};
inline constexpr std::array<Rgb, 16> kEgaPalette{{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};

// What the display shows: the frame, with index 0 showing the background
// colour (setbkcolor) and every other index its own palette entry.
struct Screen {
    Frame frame;
    int bkcolor = 0;

    Rgb rgb_of_index(int index) const {
        return kEgaPalette[static_cast<std::size_t>(index == 0 ? bkcolor : index) & 15];
    }
    Rgb shown_at(int x, int y) const { return rgb_of_index(frame.at(x, y)); }
};

}  // namespace pc
