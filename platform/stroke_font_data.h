#pragma once
// The stroked triplex font's glyphs, as tables made at build time by
// tools/fontgen from a Hershey font file.
//
// Coordinates are font units: x from the glyph's left edge, y from the top
// of the text box (the top of the parentheses), downwards. The capitals
// stand from y 4 to the baseline at y 25; descenders and parentheses reach
// y 32.

#include <cstddef>
#include <cstdint>

namespace pc::stroke_data {

inline constexpr int kBoxHeightUnits = 32;   // top of the box to the bottom of the descenders
inline constexpr std::int8_t kPenUp = -128;  // a vertex with this x ends the stroke drawn so far

struct Vertex {
    std::int8_t x, y;
};

// One code-page-437 code: `vertex_count` vertices from kVertices[first],
// strokes separated by pen-up vertices. A code the font lacks has no
// vertices and the advance of a blank.
struct Glyph {
    std::uint8_t advance_units;
    std::uint16_t first;
    std::uint16_t vertex_count;
};

extern const Glyph kGlyphs[256];
extern const Vertex kVertices[];
extern const std::size_t kVertexCount;

}  // namespace pc::stroke_data
