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
// Writes to the frame may be held back (the console's scrolls, so that the
// rows a run of line ends brings in are drawn once, when the frame is next
// used, and rows that scroll away unseen never are): every way to the pixels,
// reading or writing, makes them first, so nothing ever sees a frame they
// are missing from. One drawing may come after them instead of making them:
// an outline (rectangle(), and line() along a row or a column) may be taken
// by whoever holds the writes back, to be drawn after them where it would
// have landed (HeldBackWrites::draw_after), so that a screen's frame drawn
// again after each printed record costs no scroll when nobody looks.
//
// Graphics is the bitmap and its painter, nothing more. Whoever wants to
// know what was drawn (platform/drawing_record.h) listens; with no listener
// the verbs do no work beyond their pixels.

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

// Draws the outline on `f`, `up` rows (>= 0) higher than it says: the pixels
// it sets on the screen, each moved up by `up` (those that leave the top are
// not drawn), as if drawn first and the frame then moved up.
void draw_outline(Frame& f, const Outline& outline, int up = 0);

// Writes someone holds back from the frame until it is next looked at or
// drawn on (Graphics::hold_back).
class HeldBackWrites {
public:
    // An outline is being drawn while the writes are held back. True: it is
    // taken, to be drawn when the writes are made, over them, as it would
    // have been drawn had they been made first, and under what the holder
    // writes over it later. False: the writes are made now and the outline
    // drawn at once.
    virtual bool draw_after(const Outline& outline) {
        (void)outline;
        return false;
    }
    // Make the writes now. Called once for each hold_back(); the
    // Graphics may be used freely from here, as nothing is held back any more.
    virtual void write_now() = 0;
    // The frame is about to be overwritten whole (cleared): forget the
    // writes without making them. Called instead of write_now(), once.
    virtual void drop() = 0;

protected:
    ~HeldBackWrites() = default;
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

    // The screen and its pixels, with every held-back write made.
    Screen& screen() {
        write_held_back();
        return screen_;
    }
    const Screen& screen() const {
        write_held_back();
        return screen_;
    }
    Frame& frame() { return pixels(); }
    const Frame& frame() const { return pixels(); }

    // `writes` will be made (write_now()) before anything reads or writes
    // the frame again (but for the outlines they take, draw_after()), or a
    // listener is told of a drawing call; writes held back by someone else
    // are made at once.
    void hold_back(HeldBackWrites& writes);
    // Makes the held-back writes now, if there are any.
    void write_held_back() const {
        if (held_back_) {
            HeldBackWrites* writes = held_back_;
            held_back_ = nullptr;
            writes->write_now();
        }
    }

    // The whole frame to index 0: writes held back are dropped unmade.
    void cleardevice() {
        drop_held_back();
        pixels().fill(0);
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
    // The whole frame moved up by dy pixels (the console's scrolls, as they
    // are written): the listener is told.
    void drawing_scrolled_up(int dy) {
        if (listener_) listener_->moved_up(dy);
    }

    ViewPort getviewsettings() const { return ViewPort{}; }
    static constexpr int getmaxx() { return kScreenWidth - 1; }
    static constexpr int getmaxy() { return kScreenHeight - 1; }
    static constexpr int getmaxcolor() { return 15; }

private:
    void drop_held_back() {
        if (held_back_) {
            HeldBackWrites* writes = held_back_;
            held_back_ = nullptr;
            writes->drop();
        }
    }
    // The one way to the pixels inside: every verb goes through here.
    Frame& pixels() {
        write_held_back();
        return screen_.frame;
    }
    const Frame& pixels() const {
        write_held_back();
        return screen_.frame;
    }
    void note_line(int x1, int y1, int x2, int y2);
    // An outline drawn now, or after the held-back writes if they take it.
    void put_outline(const Outline& o) {
        if (held_back_ && held_back_->draw_after(o)) return;
        draw_outline(pixels(), o);
    }

    Screen screen_{};
    mutable HeldBackWrites* held_back_ = nullptr;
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
