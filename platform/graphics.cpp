#include "platform/graphics.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/stroke_font.h"

namespace pc {

void Graphics::reset() {
    screen_.frame.fill(0);
    changes_ = PixelRect::whole();
    if (listener_) listener_->cleared();
    screen_.bkcolor = 0;
    colour_ = 15;
    fill_colour_ = 15;
    text_size_ = 1;
}

void Graphics::settextstyle(int font, int direction, int size) {
    (void)font;
    (void)direction;
    if (size < 1) size = 1;
    if (size > 10) size = 10;
    text_size_ = size;
}

void Graphics::put_pixel(int x, int y, int colour, DrawMode mode) {
    if (!Frame::contains(x, y)) return;
    std::uint8_t& p = screen_.frame.at(x, y);
    const auto c = static_cast<std::uint8_t>(colour & 15);
    p = mode == DrawMode::Xor ? static_cast<std::uint8_t>(p ^ c) : c;
    changes_.add({x, y, x, y});
}

int Graphics::getpixel(int x, int y) const { return Frame::contains(x, y) ? screen_.frame.at(x, y) : 0; }

void Graphics::note_line(int x1, int y1, int x2, int y2) {
    if (!listener_ || drawing_text_ || (x1 != x2 && y1 != y2)) return;
    listener_->line_drawn({std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2), colour_, 0});
}

namespace {

// Rows and columns (every frame and box) clipped once: the pixels the
// general walk of a line would set. Each adds to `written` the pixels it
// wrote.

// Row y from x1 to x2, both included.
void put_row_run(Frame& f, int y, int x1, int x2, std::uint8_t c, PixelRect& written) {
    if (y < 0 || y >= kScreenHeight) return;
    const int l = std::max(std::min(x1, x2), 0), r = std::min(std::max(x1, x2), kScreenWidth - 1);
    if (l > r) return;
    std::memset(f.row(y) + l, c, static_cast<std::size_t>(r - l + 1));
    written.add({l, y, r, y});
}

// Columns xa and xb (the same one, for a single column) from row y1 to y2,
// both included, in one walk down the rows.
void put_columns(Frame& f, int y1, int y2, int xa, int xb, std::uint8_t c, PixelRect& written) {
    auto on_screen = [](int x) { return x >= 0 && x < kScreenWidth; };
    if (!on_screen(xa)) xa = xb;
    if (!on_screen(xb)) xb = xa;
    if (!on_screen(xa)) return;
    const int t = std::max(std::min(y1, y2), 0), b = std::min(std::max(y1, y2), kScreenHeight - 1);
    if (t > b) return;
    f.for_rows(t, b + 1, [xa, xb, c](std::uint8_t* row) {
        row[xa] = c;
        row[xb] = c;
    });
    written.add({std::min(xa, xb), t, std::max(xa, xb), b});
}

}  // namespace

void Graphics::draw_outline(const Outline& o, int up) {
    // They are of one colour, so top and bottom, then both sides in one
    // walk, set the same pixels as the four lines one after the other.
    // Clipped where drawn, then moved.
    Frame& f = screen_.frame;
    for (const int y : {o.t, o.b})
        if (y >= up && y < kScreenHeight) put_row_run(f, y - up, o.l, o.r, o.colour, changes_);
    const int top = std::max(std::min(o.t, o.b), up), bottom = std::min(std::max(o.t, o.b), kScreenHeight - 1);
    if (top <= bottom) put_columns(f, top - up, bottom - up, o.l, o.r, o.colour, changes_);
}

void Graphics::line(int x1, int y1, int x2, int y2) {
    note_line(x1, y1, x2, y2);
    if (y1 == y2 || x1 == x2) return draw_outline({x1, y1, x2, y2, static_cast<std::uint8_t>(colour_)});
    for_each_line_point(x1, y1, x2, y2, [this](int x, int y) { put_pixel(x, y, colour_); });
}

void Graphics::rectangle(int l, int t, int r, int b) {
    // The four sides recorded as line() records them, in its order.
    note_line(l, t, r, t);
    note_line(r, t, r, b);
    note_line(r, b, l, b);
    note_line(l, b, l, t);
    draw_outline({l, t, r, b, static_cast<std::uint8_t>(colour_)});
}

void Graphics::circle(int cx, int cy, int radius) {
    if (radius < 0) return;
    if (radius == 0) {
        put_pixel(cx, cy, colour_);
        return;
    }
    // Midpoint circle: eight symmetric points per step.
    int x = radius, y = 0, err = 1 - radius;
    while (x >= y) {
        const int pts[8][2] = {{x, y}, {y, x}, {-y, x}, {-x, y}, {-x, -y}, {-y, -x}, {y, -x}, {x, -y}};
        for (const auto& p : pts) put_pixel(cx + p[0], cy + p[1], colour_);
        ++y;
        if (err < 0) {
            err += 2 * y + 1;
        } else {
            --x;
            err += 2 * (y - x) + 1;
        }
    }
}

namespace {

// Pixels of a row are "open" to the fill while they are neither the border
// colour nor already filled. The scans look at 16 pixels at a time.
struct FillRow {
    const std::uint8_t* p;
    std::uint8_t b, f;

    bool open(int x) const { return p[x] != b && p[x] != f; }

#if defined(__SSE2__)
    // Bit i set: pixel x+i is closed (border or filled).
    unsigned closed_mask16(int x) const {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + x));
        const __m128i c = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(b))),
                                       _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(f))));
        return static_cast<unsigned>(_mm_movemask_epi8(c));
    }
#endif

    // First x in [x, end) that is not open, or end.
    int skip_open(int x, int end) const {
#if defined(__SSE2__)
        while (x + 16 <= end) {
            const unsigned m = closed_mask16(x);
            if (m) return x + __builtin_ctz(m);
            x += 16;
        }
#endif
        while (x < end && open(x)) ++x;
        return x;
    }
    // First x in [x, end) that is open, or end.
    int skip_closed(int x, int end) const {
#if defined(__SSE2__)
        while (x + 16 <= end) {
            const unsigned m = ~closed_mask16(x) & 0xFFFFu;
            if (m) return x + __builtin_ctz(m);
            x += 16;
        }
#endif
        while (x < end && !open(x)) ++x;
        return x;
    }
    // Leftmost x of the open run that holds x (x itself open).
    int run_start(int x) const {
#if defined(__SSE2__)
        while (x >= 16) {
            const unsigned m = closed_mask16(x - 16);
            if (m) return x - 16 + (31 - __builtin_clz(m)) + 1;
            x -= 16;
        }
#endif
        while (x > 0 && open(x - 1)) --x;
        return x;
    }
};

}  // namespace

void Graphics::floodfill(int x, int y, int border) {
    if (!Frame::contains(x, y)) return;
    const auto b = static_cast<std::uint8_t>(border & 15);
    const auto f = static_cast<std::uint8_t>(fill_colour_);
    Frame& fr = screen_.frame;
    auto row = [&](int ry) { return FillRow{fr.row(ry), b, f}; };
    if (!row(y).open(x)) return;
    // Scan-line fill. Each seed is a pixel, the row it was seeded from and
    // that row's filled span: its whole run is filled, then the open runs of
    // the next row on, and those of the row it came from outside the span
    // that was filled there already.
    fill_stack_.clear();
    fill_stack_.push_back({x, y, y, x, x + 1, x + 1});
    while (!fill_stack_.empty()) {
        const FillSeed s = fill_stack_.back();
        fill_stack_.pop_back();
        const FillRow here = row(s.y);
        if (!here.open(s.x)) continue;
        // The seeding scan found [s.x, s.known_rx) open, with closed pixels
        // on either side unless it reached an end of the seeding run. Filling
        // only closes pixels, and a fill that had reached any of that run
        // would have taken s.x too; so the run is still open, and only an
        // end at the seeding run's end needs scanning further.
        const int lx = s.x == s.from_lx ? here.run_start(s.x) : s.x;
        const int rx = s.known_rx == s.from_rx ? here.skip_open(s.known_rx, kScreenWidth) : s.known_rx;
        std::memset(fr.row(s.y) + lx, f, static_cast<std::size_t>(rx - lx));
        changes_.add({lx, s.y, rx - 1, s.y});
        auto seed_runs = [&](int ny, int from, int to) {
            if (ny < 0 || ny >= kScreenHeight || from >= to) return;
            const FillRow next = row(ny);
            int qx = from;
            for (;;) {
                qx = next.skip_closed(qx, to);
                if (qx >= to) break;
                const int end = next.skip_open(qx, to);
                fill_stack_.push_back({qx, ny, s.y, lx, rx, end});
                qx = end;
            }
        };
        const int back = s.from_y, on = s.y + (s.y - s.from_y);
        if (back == s.y) {  // the first seed: both ways
            seed_runs(s.y - 1, lx, rx);
            seed_runs(s.y + 1, lx, rx);
        } else {
            seed_runs(on, lx, rx);
            seed_runs(back, lx, std::min(rx, s.from_lx));
            seed_runs(back, std::max(lx, s.from_rx), rx);
        }
    }
}

void Graphics::outtextxy(int x, int y, std::string_view cp437_text) {
    drawing_text_ = true;
    stroke_text(*this, x, y, text_size_, cp437_text);
    drawing_text_ = false;
    if (!listener_ || cp437_text.empty()) return;
    listener_->text_drawn({x, y, stroke_text_width(text_size_, cp437_text), stroke_text_height(text_size_), text_size_,
                           colour_, std::string(cp437_text), 0});
}

std::size_t Graphics::imagesize(int l, int t, int r, int b) {
    const int w = std::abs(r - l) + 1, h = std::abs(b - t) + 1;
    return 4 + static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
}

void Graphics::getimage(int l, int t, int r, int b, void* buffer) const {
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    auto* out = static_cast<std::uint8_t*>(buffer);
    const int w = r - l + 1, h = b - t + 1;
    out[0] = static_cast<std::uint8_t>((w - 1) & 0xFF);
    out[1] = static_cast<std::uint8_t>(((w - 1) >> 8) & 0xFF);
    out[2] = static_cast<std::uint8_t>((h - 1) & 0xFF);
    out[3] = static_cast<std::uint8_t>(((h - 1) >> 8) & 0xFF);
    std::uint8_t* p = out + 4;
    for (int yy = t; yy <= b; ++yy)
        for (int xx = l; xx <= r; ++xx) *p++ = static_cast<std::uint8_t>(getpixel(xx, yy));
}

void Graphics::putimage(int x, int y, const void* buffer, DrawMode op) {
    const auto* in = static_cast<const std::uint8_t*>(buffer);
    const int w = (in[0] | (in[1] << 8)) + 1;
    const int h = (in[2] | (in[3] << 8)) + 1;
    const std::uint8_t* image = in + 4;
    Frame& f = screen_.frame;
    // Clipped once to the screen; the same writes put_pixel() would make.
    const int x0 = std::max(x, 0), x1 = std::min(x + w, kScreenWidth);
    const int y0 = std::max(y, 0), y1 = std::min(y + h, kScreenHeight);
    for (int yy = y0; yy < y1; ++yy) {
        const std::uint8_t* src = image + static_cast<std::ptrdiff_t>(yy - y) * w + (x0 - x);
        std::uint8_t* dst = f.row(yy);
        if (op == DrawMode::Xor) {
            for (int xx = x0; xx < x1; ++xx) dst[xx] = static_cast<std::uint8_t>(dst[xx] ^ (*src++ & 15));
        } else {
            for (int xx = x0; xx < x1; ++xx) dst[xx] = static_cast<std::uint8_t>(*src++ & 15);
        }
    }
    changes_.add({x0, y0, x1 - 1, y1 - 1});
}

}  // namespace pc
