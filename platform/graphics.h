#pragma once
// The drawing verbs over the screen's Frame, in the manner of the old PC
// graphics libraries: a current colour, a background colour (what index 0
// shows), a solid fill colour, a stroked-text size and a whole-screen
// viewport that clips. Every pixel a verb writes lands as put_pixel() would
// put it: clipped to the screen, colour taken to 4 bits, the draw mode
// applied. The general paths call put_pixel(); the fast ones (rows and
// columns of line(), floodfill(), putimage()) clip once and write the
// frame's rows directly (Frame::row, Frame::for_rows), with the same result.
//
// Graphics is the bitmap's painter, nothing more: each verb acts on the
// frame as it is, and reading it (screen(), getpixel()) changes nothing.
// Writes someone else holds back (the console's scrolls, platform/
// console.h) are that one's to make before a verb is used; pc::Machine
// orders the two. Whoever wants to know what was drawn (platform/
// drawing_record.h) listens; with no listener the verbs do no work beyond
// their pixels.
//
// It keeps the rectangle of the pixels written since it was last asked
// (take_changes()): every pixel whose index changed lies in it, and the
// machine compares no more than that with the frame it last settled to say
// what changed (platform/frame_view.h). A verb's rectangle is the one
// it drew in, clipped; a clear and a scroll wrote the whole screen.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drawing_record.h"
#include "platform/frame.h"

namespace pc {

// How a pixel is written: over what is there, or XORed with it. Also
// putimage()'s operation, numbered as the callers give it.
enum class DrawMode : int { Copy = 0, Xor = 1 };

// The points of a one-pixel line from (x1, y1) to (x2, y2), both ends
// included (Bresenham), handed to `plot` in order.
template <class Plot>
void for_each_line_point(int x1, int y1, int x2, int y2, Plot&& plot) {
    const int dx = x2 > x1 ? x2 - x1 : x1 - x2, sx = x1 < x2 ? 1 : -1;
    const int dy = -(y2 > y1 ? y2 - y1 : y1 - y2), sy = y1 < y2 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        plot(x1, y1);
        if (x1 == x2 && y1 == y2) break;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x1 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y1 += sy;
        }
    }
}

// The outline rectangle() draws, corners as given (in any order), in one
// colour written over what is there. A row or a column of line() is one
// too (l == r or t == b: the same pixels).
struct Outline {
    int l, t, r, b;
    std::uint8_t colour;
};

struct ViewPort {
    int left = 0, top = 0, right = kScreenWidth - 1, bottom = kScreenHeight - 1;
    bool clip = true;
};

class Graphics {
public:
    // Fresh screen: every pixel 0, colour 15, background 0, fill solid 15,
    // text size 1, whole-screen viewport.
    void reset();

    // The screen: its pixels and background colour.
    const Screen& screen() const { return screen_; }
    // The pixels, for those who write them besides the verbs (the
    // console's cells and scrolls, the stroked font), who tell where they
    // wrote with written().
    Frame& frame() { return screen_.frame; }
    const Frame& frame() const { return screen_.frame; }
    void written(const PixelRect& pixels) { changes_.add(pixels); }
    // The pixels written since the last call (empty: none), and none from now.
    PixelRect take_changes() {
        const PixelRect r = changes_;
        changes_ = {};
        return r;
    }

    // The whole frame to index 0.
    void cleardevice() {
        screen_.frame.fill(0);
        changes_ = PixelRect::whole();
        if (listener_) listener_->cleared();
    }
    void setcolor(int c) { colour_ = c & 15; }
    int getcolor() const { return colour_; }
    void setbkcolor(int c) { screen_.bkcolor = c & 15; }
    void setfillstyle(int pattern, int c) {
        (void)pattern;
        fill_colour_ = c & 15;
    }
    void settextstyle(int font, int direction, int size);

    // The one pixel write: clipped to the screen, copy or XOR.
    void put_pixel(int x, int y, int colour, DrawMode mode = DrawMode::Copy);
    int getpixel(int x, int y) const;
    void putpixel(int x, int y, int c) { put_pixel(x, y, c); }

    void line(int x1, int y1, int x2, int y2);
    void rectangle(int l, int t, int r, int b);
    // The outline, `up` rows (>= 0) higher than it says: the pixels it sets
    // on the screen, each moved up by `up` (those that leave the top are not
    // drawn), as if drawn first and the frame then moved up. Drawn alone:
    // the listener is not told.
    void draw_outline(const Outline& outline, int up = 0);
    void circle(int cx, int cy, int radius);
    // Fills the 4-connected region around (x, y) bounded by pixels of
    // colour `border` (and the screen edge) with the fill colour.
    void floodfill(int x, int y, int border);

    // Stroked triplex text in the current colour; (x, y) is the top-left
    // corner of the text's box. `text` is in code page 437.
    void outtextxy(int x, int y, std::string_view cp437_text);

    // Images: a 4-byte header (width-1, height-1 as little-endian 16-bit)
    // followed by one byte per pixel, row by row.
    static std::size_t imagesize(int l, int t, int r, int b);
    void getimage(int l, int t, int r, int b, void* buffer) const;
    void putimage(int x, int y, const void* buffer, DrawMode op);

    // Who is told of the drawing calls (nullptr: nobody); the console tells
    // the same listener of its cells.
    void listen(DrawingListener* listener) { listener_ = listener; }
    DrawingListener* listener() const { return listener_; }
    // The whole frame moved up by dy pixels (the console's scrolls): all
    // of it was written, and the listener is told.
    void scrolled_up(int dy) {
        changes_ = PixelRect::whole();
        if (listener_) listener_->moved_up(dy);
    }

    ViewPort getviewsettings() const { return ViewPort{}; }
    static constexpr int getmaxx() { return kScreenWidth - 1; }
    static constexpr int getmaxy() { return kScreenHeight - 1; }
    static constexpr int getmaxcolor() { return 15; }

private:
    void note_line(int x1, int y1, int x2, int y2);

    Screen screen_{};
    PixelRect changes_ = PixelRect::whole();  // written since take_changes(); all of a fresh frame
    int colour_ = 15;
    int fill_colour_ = 15;
    int text_size_ = 1;
    struct FillSeed {
        int x, y;              // an open pixel to fill from
        int from_y;            // the row whose run seeded it (y itself for the first)
        int from_lx, from_rx;  // that run: [from_lx, from_rx)
        int known_rx;          // [x, known_rx) was seen open when seeded
    };
    std::vector<FillSeed> fill_stack_;
    DrawingListener* listener_ = nullptr;
    bool drawing_text_ = false;  // the strokes of a text are not lines of their own
};

}  // namespace pc
