#include "platform/graphics.h"

#include <cstdlib>
#include <cstring>

#include "platform/stroke_font.h"

namespace pc {

void Graphics::reset() {
    screen_.frame.fill(0);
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
}

int Graphics::getpixel(int x, int y) const {
    return Frame::contains(x, y) ? screen_.frame.at(x, y) : 0;
}

void Graphics::line(int x1, int y1, int x2, int y2) {
    // Bresenham, both end points included.
    const int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
    const int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        put_pixel(x1, y1, colour_);
        if (x1 == x2 && y1 == y2) break;
        const int e2 = 2 * err;
        if (e2 >= dy) { err += dy; x1 += sx; }
        if (e2 <= dx) { err += dx; y1 += sy; }
    }
}

void Graphics::rectangle(int l, int t, int r, int b) {
    line(l, t, r, t);
    line(r, t, r, b);
    line(r, b, l, b);
    line(l, b, l, t);
}

void Graphics::circle(int cx, int cy, int radius) {
    if (radius < 0) return;
    if (radius == 0) { put_pixel(cx, cy, colour_); return; }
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

void Graphics::floodfill(int x, int y, int border) {
    if (!Frame::contains(x, y)) return;
    const auto b = static_cast<std::uint8_t>(border & 15);
    const auto f = static_cast<std::uint8_t>(fill_colour_);
    Frame& fr = screen_.frame;
    // Scan-line fill. A pixel is open while it is neither the border colour
    // nor already filled, so the fill ends however the colours relate.
    auto open = [&](int qx, int qy) {
        const std::uint8_t p = fr.at(qx, qy);
        return p != b && p != f;
    };
    if (!open(x, y)) return;
    fill_stack_.clear();
    fill_stack_.push_back(static_cast<std::uint32_t>(y * kScreenWidth + x));
    while (!fill_stack_.empty()) {
        const std::uint32_t idx = fill_stack_.back();
        fill_stack_.pop_back();
        const int py = static_cast<int>(idx / kScreenWidth);
        int lx = static_cast<int>(idx % kScreenWidth);
        if (!open(lx, py)) continue;
        while (lx > 0 && open(lx - 1, py)) --lx;
        int rx = lx;
        while (rx + 1 < kScreenWidth && open(rx + 1, py)) ++rx;
        std::uint8_t* row = &fr.at(0, py);
        for (int qx = lx; qx <= rx; ++qx) row[qx] = f;
        for (const int ny : {py - 1, py + 1}) {
            if (ny < 0 || ny >= kScreenHeight) continue;
            bool in_run = false;
            for (int qx = lx; qx <= rx; ++qx) {
                if (open(qx, ny)) {
                    if (!in_run) fill_stack_.push_back(static_cast<std::uint32_t>(ny * kScreenWidth + qx));
                    in_run = true;
                } else {
                    in_run = false;
                }
            }
        }
    }
}

void Graphics::outtextxy(int x, int y, std::string_view cp437_text) {
    stroke_text(*this, x, y, text_size_, cp437_text);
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

void Graphics::putimage(int x, int y, const void* buffer, PutOp op) {
    const auto* in = static_cast<const std::uint8_t*>(buffer);
    const int w = (in[0] | (in[1] << 8)) + 1;
    const int h = (in[2] | (in[3] << 8)) + 1;
    const std::uint8_t* p = in + 4;
    const DrawMode mode = op == PutOp::Xor ? DrawMode::Xor : DrawMode::Copy;
    for (int yy = 0; yy < h; ++yy)
        for (int xx = 0; xx < w; ++xx) put_pixel(x + xx, y + yy, *p++, mode);
}

}  // namespace pc
