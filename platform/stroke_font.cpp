#include "platform/stroke_font.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "platform/frame.h"
#include "platform/graphics.h"
#include "platform/stroke_font_data.h"

namespace pc {

namespace {

// Pixels per font unit for each text size, in sixteenths. Chosen so that
// the screens' layouts hold: size 3 menu rows 25 pixels apart stay apart,
// the size 8 title letters fill the red panel without leaving it, "CIAO !"
// at size 6 stays inside the farewell animation's box, and the size 2
// corner logo stays inside its red box.
constexpr std::array<int, 11> kSixteenthsPerUnit = {
    0,   // (no size 0)
    7,   // 1
    9,   // 2
    10,  // 3
    13,  // 4
    16,  // 5
    24,  // 6
    32,  // 7
    46,  // 8
    54,  // 9
    64,  // 10
};

int sixteenths_for(int size) {
    return kSixteenthsPerUnit[static_cast<std::size_t>(std::clamp(size, 1, 10))];
}

// Font units to pixels, rounded to the nearest pixel (units are never
// negative here).
int to_pixels(int units, int sixteenths) { return (units * sixteenths + 8) / 16; }

const stroke_data::Glyph& glyph_of(char c) { return stroke_data::kGlyphs[static_cast<unsigned char>(c)]; }

// The pixels of one glyph at one size, for one sub-pixel phase of the pen
// (the pen's position in sixteenths of a pixel, modulo 16): relative to the
// text's top-left corner plus the pen's whole pixels. Made once, on first use.
struct GlyphPixels {
    bool made = false;
    std::vector<std::pair<std::int16_t, std::int16_t>> points;
};

const GlyphPixels& glyph_pixels(int k, int size, unsigned char c, int phase) {
    static std::vector<GlyphPixels> cache(static_cast<std::size_t>(11 * 256 * 16));
    GlyphPixels& gp = cache[(static_cast<std::size_t>(size) * 256 + c) * 16 + static_cast<std::size_t>(phase)];
    if (gp.made) return gp;
    gp.made = true;
    const stroke_data::Glyph& gl = stroke_data::kGlyphs[c];
    // Font units to pixels, from the phase: (phase + units * k + 8) / 16.
    auto px_of = [&](int units) { return (phase + units * k + 8) / 16; };
    auto plot = [&](int x, int y) { gp.points.emplace_back(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)); };
    bool have_last = false;
    int last_x = 0, last_y = 0, stroke_vertices = 0;
    auto end_stroke = [&] {
        if (stroke_vertices == 1) plot(last_x, last_y);  // a lone dot
        have_last = false;
        stroke_vertices = 0;
    };
    for (std::size_t i = 0; i < gl.vertex_count; ++i) {
        const stroke_data::Vertex& v = stroke_data::kVertices[gl.first + i];
        if (v.x == stroke_data::kPenUp) {
            end_stroke();
            continue;
        }
        const int px = px_of(v.x);
        const int py = to_pixels(v.y, k);
        if (have_last) for_each_line_point(last_x, last_y, px, py, plot);
        last_x = px;
        last_y = py;
        have_last = true;
        ++stroke_vertices;
    }
    end_stroke();
    std::sort(gp.points.begin(), gp.points.end());
    gp.points.erase(std::unique(gp.points.begin(), gp.points.end()), gp.points.end());
    return gp;
}

}  // namespace

void stroke_text(Graphics& g, int x, int y, int size, std::string_view cp437_text) {
    size = std::clamp(size, 1, 10);
    const int k = sixteenths_for(size);
    const int colour = g.getcolor();
    int pen_units = 0;  // the glyph's left edge, from the start of the text
    for (const char c : cp437_text) {
        // Ink lies right of the glyph's left edge: past the screen's right
        // edge nothing more can show.
        if (x + to_pixels(pen_units, k) >= kScreenWidth) break;
        const auto uc = static_cast<unsigned char>(c);
        const int pen = pen_units * k;
        const int gx = x + pen / 16;
        for (const auto& [dx, dy] : glyph_pixels(k, size, uc, pen % 16).points) g.put_pixel(gx + dx, y + dy, colour);
        pen_units += glyph_of(c).advance_units;
    }
}

int stroke_text_width(int size, std::string_view cp437_text) {
    std::int64_t units = 0;
    for (const char c : cp437_text) units += glyph_of(c).advance_units;
    const std::int64_t pixels = (units * sixteenths_for(size) + 8) / 16;
    return static_cast<int>(std::min<std::int64_t>(pixels, std::numeric_limits<int>::max()));
}

int stroke_text_height(int size) { return to_pixels(stroke_data::kBoxHeightUnits, sixteenths_for(size)) + 1; }

}  // namespace pc
