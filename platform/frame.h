#pragma once
// The screen's storage: a 640x480 bitmap of colour indices 0-15, one byte a
// pixel, origin top-left, y downwards. It knows nothing of drawing; the
// drawing verbs live in Graphics.
//
// The rows are kept in a ring: screen row y is stored row (origin + y) mod
// 480. Moving the whole picture up (the console's scroll) moves the origin
// and clears the rows that come in at the bottom; no pixel is copied. Each
// row's 640 bytes lie together (row(y)), but two screen rows are not a fixed
// stride apart, so a pointer into one row never reaches another: every
// walk over rows goes through row(y) (or at(x, y)) for each y. A copy shows
// the same picture; two frames are equal when they show the same pixels,
// whatever their origins.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace pc {

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 480;

class Frame {
public:
    static constexpr bool contains(int x, int y) { return x >= 0 && y >= 0 && x < kScreenWidth && y < kScreenHeight; }
    // The 640 pixels of screen row y (0 <= y < 480), leftmost first.
    std::uint8_t* row(int y) { return pixels_.data() + stored(y); }
    const std::uint8_t* row(int y) const { return pixels_.data() + stored(y); }
    // f(row(y)) for y = y0, y0 + 1, ..., y1 - 1 (nothing when y1 <= y0; the
    // rows walked must be on the screen): a walk down the rows that finds
    // each from the one before, not from y.
    template <class F>
    void for_rows(int y0, int y1, F&& f) {
        if (y0 >= y1) return;
        std::uint8_t* p = row(y0);
        std::uint8_t* const end = pixels_.data() + pixels_.size();
        for (int y = y0; y < y1; ++y) {
            f(p);
            p += kScreenWidth;
            if (p == end) p = pixels_.data();
        }
    }
    std::uint8_t at(int x, int y) const { return row(y)[x]; }
    std::uint8_t& at(int x, int y) { return row(y)[x]; }
    void fill(std::uint8_t colour) {
        pixels_.fill(colour);
        origin_ = 0;
    }
    // The picture moves up by n rows: row y shows what row y + n showed, and
    // the bottom n rows are index 0. n past the screen height clears it all;
    // n <= 0 moves nothing.
    void scroll_up(int n) {
        if (n <= 0) return;
        if (n >= kScreenHeight) return fill(0);
        origin_ += n;
        if (origin_ >= kScreenHeight) origin_ -= kScreenHeight;
        // The rows that came in are the n stored before the new origin (the
        // old top rows), as one span or two around the ring's end.
        const int first = origin_ - n;
        if (first >= 0) {
            clear_stored(first, n);
        } else {
            clear_stored(first + kScreenHeight, -first);
            clear_stored(0, origin_);
        }
    }

    friend bool operator==(const Frame& a, const Frame& b) {
        if (a.origin_ == b.origin_) return a.pixels_ == b.pixels_;
        for (int y = 0; y < kScreenHeight; ++y)
            if (std::memcmp(a.row(y), b.row(y), kScreenWidth) != 0) return false;
        return true;
    }

private:
    std::size_t stored(int y) const {
        const int s = y + origin_;
        return static_cast<std::size_t>(s < kScreenHeight ? s : s - kScreenHeight) * kScreenWidth;
    }
    void clear_stored(int first, int rows) {
        std::memset(pixels_.data() + static_cast<std::size_t>(first) * kScreenWidth, 0,
                    static_cast<std::size_t>(rows) * kScreenWidth);
    }

    std::array<std::uint8_t, kScreenWidth * kScreenHeight> pixels_{};
    int origin_ = 0;  // the stored row that shows as screen row 0
};

// A rectangle of the screen's pixels, both corners included: where the
// verbs wrote, what changed between two frames (platform/frame_view.h).
// Empty when it holds none; add() grows it to the smallest that holds both.
struct PixelRect {
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;

    static constexpr PixelRect whole() { return {0, 0, kScreenWidth - 1, kScreenHeight - 1}; }
    constexpr bool empty() const { return x1 < x0 || y1 < y0; }
    constexpr void add(const PixelRect& r) {
        if (r.empty()) return;
        if (empty()) {
            *this = r;
            return;
        }
        x0 = x0 < r.x0 ? x0 : r.x0;
        y0 = y0 < r.y0 ? y0 : r.y0;
        x1 = x1 > r.x1 ? x1 : r.x1;
        y1 = y1 > r.y1 ? y1 : r.y1;
    }
    friend constexpr bool operator==(const PixelRect& a, const PixelRect& b) {
        if (a.empty() || b.empty()) return a.empty() && b.empty();
        return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
    }
};

// The standard 16-colour EGA/VGA palette, as 8-bit RGB.
struct Rgb {
    std::uint8_t r, g, b;
};
inline constexpr std::array<Rgb, 16> kEgaPalette{{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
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
