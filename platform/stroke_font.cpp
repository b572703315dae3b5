#include "platform/stroke_font.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <limits>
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

int sixteenths_for(int size) { return kSixteenthsPerUnit[static_cast<std::size_t>(std::clamp(size, 1, 10))]; }

// Font units to pixels, rounded to the nearest pixel (units are never
// negative here).
int to_pixels(int units, int sixteenths) { return (units * sixteenths + 8) / 16; }

const stroke_data::Glyph& glyph_of(char c) { return stroke_data::kGlyphs[static_cast<unsigned char>(c)]; }

// The pixels of one glyph at one size, for one sub-pixel phase of the pen
// (the pen's position in sixteenths of a pixel, modulo 16): relative to the
// text's top-left corner plus the pen's whole pixels, each once, row by row,
// with the box they lie in. Made once, on first use.
struct Point {
    std::int16_t x, y;
};
struct GlyphPixels {
    std::uint32_t first = 0;  // in Cache::points
    std::uint32_t count = 0;
    int left = 0, top = 0, right = -1, bottom = -1;  // inclusive; no ink: right < left
};

// Lives to the end of the process and is never taken down: there is
// nothing to free at exit. A run makes a few hundred glyphs, so the index
// is two small levels, size and code, then the phase, and the first
// glyphs' storage is there from the start.
struct Cache {
    std::vector<GlyphPixels> made;     // every made glyph
    std::vector<Point> points;         // their pixels
    std::vector<std::uint64_t> marks;  // scratch: one glyph's box, one bit a pixel, rows whole words
    // Per size and code used, by phase: index into `made` plus one, 0 until made.
    std::vector<std::array<std::uint16_t, 16>> phases;
    std::array<std::uint16_t, 11 * 256> codes{};  // index into `phases` plus one, 0 until used
};

Cache& cache() {
    static Cache* const c = [] {
        auto* made = new Cache;
        made->made.reserve(512);
        made->points.reserve(16384);
        made->marks.reserve(1024);
        made->phases.reserve(64);
        return made;
    }();
    return *c;
}

GlyphPixels make_glyph_pixels(Cache& cache, int k, unsigned char c, int phase) {
    const stroke_data::Glyph& gl = stroke_data::kGlyphs[c];
    const stroke_data::Vertex* const vertices = stroke_data::kVertices + gl.first;
    // Font units to pixels, from the phase: (phase + units * k + 8) / 16.
    auto px_of = [&](int units) { return (phase + units * k + 8) / 16; };
    GlyphPixels gp;
    gp.first = static_cast<std::uint32_t>(cache.points.size());
    // The box of the vertices holds every point of the lines between them.
    gp.left = gp.top = std::numeric_limits<int>::max();
    gp.right = gp.bottom = std::numeric_limits<int>::min();
    for (std::size_t i = 0; i < gl.vertex_count; ++i) {
        if (vertices[i].x == stroke_data::kPenUp) continue;
        const int px = px_of(vertices[i].x), py = to_pixels(vertices[i].y, k);
        gp.left = std::min(gp.left, px);
        gp.right = std::max(gp.right, px);
        gp.top = std::min(gp.top, py);
        gp.bottom = std::max(gp.bottom, py);
    }
    if (gp.right < gp.left) return GlyphPixels{gp.first, 0, 0, 0, -1, -1};
    const auto words = static_cast<std::size_t>((gp.right - gp.left) / 64 + 1);  // a row's
    cache.marks.assign(words * static_cast<std::size_t>(gp.bottom - gp.top + 1), 0);
    std::uint64_t* const marks = cache.marks.data();
    auto plot = [&](int x, int y) {
        const auto dx = static_cast<unsigned>(x - gp.left);
        marks[static_cast<std::size_t>(y - gp.top) * words + dx / 64] |= std::uint64_t{1} << (dx % 64);
    };
    bool have_last = false;
    int last_x = 0, last_y = 0, stroke_vertices = 0;
    auto end_stroke = [&] {
        if (stroke_vertices == 1) plot(last_x, last_y);  // a lone dot
        have_last = false;
        stroke_vertices = 0;
    };
    for (std::size_t i = 0; i < gl.vertex_count; ++i) {
        const stroke_data::Vertex& v = vertices[i];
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
    const std::uint64_t* word = marks;
    for (int y = gp.top; y <= gp.bottom; ++y)
        for (std::size_t w = 0; w < words; ++w, ++word)
            for (std::uint64_t bits = *word; bits != 0; bits &= bits - 1) {
                const int x = gp.left + static_cast<int>(w * 64) + std::countr_zero(bits);
                cache.points.push_back({static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)});
            }
    gp.count = static_cast<std::uint32_t>(cache.points.size() - gp.first);
    return gp;
}

const GlyphPixels& glyph_pixels(Cache& cache, int k, int size, unsigned char c, int phase) {
    std::uint16_t& code = cache.codes[static_cast<std::size_t>(size) * 256 + c];
    if (code == 0) {
        cache.phases.emplace_back();
        code = static_cast<std::uint16_t>(cache.phases.size());
    }
    std::uint16_t& slot = cache.phases[code - 1u][static_cast<std::size_t>(phase)];
    if (slot == 0) {
        cache.made.push_back(make_glyph_pixels(cache, k, c, phase));
        slot = static_cast<std::uint16_t>(cache.made.size());
    }
    return cache.made[slot - 1u];
}

}  // namespace

void stroke_text(Graphics& g, int x, int y, int size, std::string_view cp437_text) {
    size = std::clamp(size, 1, 10);
    const int k = sixteenths_for(size);
    const int colour = g.getcolor();
    Cache& glyphs = cache();
    Frame* frame = nullptr;  // taken when a glyph first lies wholly on the screen
    PixelRect inked;         // where those glyphs are
    int pen_units = 0;       // the glyph's left edge, from the start of the text
    for (const char c : cp437_text) {
        // Ink lies right of the glyph's left edge: past the screen's right
        // edge nothing more can show.
        if (x + to_pixels(pen_units, k) >= kScreenWidth) break;
        const auto uc = static_cast<unsigned char>(c);
        const int pen = pen_units * k;
        const int gx = x + pen / 16;
        const GlyphPixels& gp = glyph_pixels(glyphs, k, size, uc, pen % 16);
        const Point* const points = glyphs.points.data() + gp.first;
        if (gp.count != 0 && Frame::contains(gx + gp.left, y + gp.top) &&
            Frame::contains(gx + gp.right, y + gp.bottom)) {
            // Wholly on the screen: put_pixel() would clip nothing.
            if (frame == nullptr) frame = &g.frame();
            const auto ink = static_cast<std::uint8_t>(colour & 15);
            for (std::uint32_t i = 0; i < gp.count; ++i) frame->at(gx + points[i].x, y + points[i].y) = ink;
            inked.add({gx + gp.left, y + gp.top, gx + gp.right, y + gp.bottom});
        } else {
            for (std::uint32_t i = 0; i < gp.count; ++i) g.put_pixel(gx + points[i].x, y + points[i].y, colour);
        }
        pen_units += glyph_of(c).advance_units;
    }
    g.written(inked);
}

int stroke_text_width(int size, std::string_view cp437_text) {
    std::int64_t units = 0;
    for (const char c : cp437_text) units += glyph_of(c).advance_units;
    const std::int64_t pixels = (units * sixteenths_for(size) + 8) / 16;
    return static_cast<int>(std::min<std::int64_t>(pixels, std::numeric_limits<int>::max()));
}

std::vector<std::vector<StrokePoint>> stroke_text_strokes(int size, std::string_view cp437_text) {
    const int k = sixteenths_for(size);
    std::vector<std::vector<StrokePoint>> strokes;
    int pen_units = 0;
    for (const char c : cp437_text) {
        const stroke_data::Glyph& gl = glyph_of(c);
        bool open = false;
        for (std::size_t i = 0; i < gl.vertex_count; ++i) {
            const stroke_data::Vertex& v = stroke_data::kVertices[gl.first + i];
            if (v.x == stroke_data::kPenUp) {
                open = false;
                continue;
            }
            if (!open) strokes.emplace_back();
            open = true;
            strokes.back().push_back({(pen_units + v.x) * k / 16.0, v.y * k / 16.0});
        }
        pen_units += gl.advance_units;
    }
    return strokes;
}

int stroke_text_height(int size) { return to_pixels(stroke_data::kBoxHeightUnits, sixteenths_for(size)) + 1; }

}  // namespace pc
