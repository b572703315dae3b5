#pragma once
// The stroked triplex font, drawn with Graphics::line in the current colour.
// Sizes 1 to 10; (x, y) is the top-left corner of the text's box; the text
// is in code page 437.

#include <string_view>

namespace pc {

class Graphics;

void stroke_text(Graphics& g, int x, int y, int size, std::string_view cp437_text);
int stroke_text_width(int size, std::string_view cp437_text);
int stroke_text_height(int size);

}  // namespace pc
