#pragma once
// The stroked triplex font, drawn with Graphics::line in the current colour.
// Sizes 1 to 10; (x, y) is the top-left corner of the text's box; the text
// is in code page 437.

#include <string_view>
#include <vector>

namespace pc {

class Graphics;

void stroke_text(Graphics& g, int x, int y, int size, std::string_view cp437_text);
int stroke_text_width(int size, std::string_view cp437_text);
int stroke_text_height(int size);

// The strokes stroke_text() draws, as lines through points in pixels from
// the text's top-left corner, before rounding: it plots each point at the
// nearest pixel and joins them with lines. A stroke of one point is a dot.
// For drawings at other scales (the program's icon, share/).
struct StrokePoint {
    double x, y;
};
std::vector<std::vector<StrokePoint>> stroke_text_strokes(int size, std::string_view cp437_text);

}  // namespace pc
