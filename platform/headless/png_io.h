#pragma once
// Screens as PNG files: what the display shows (index 0 as the background
// colour), 640x480, 8-bit RGB.

#include <optional>
#include <string>
#include <vector>

#include "platform/frame.h"

namespace pc {

bool write_screen_png(const std::string& path, const Screen& screen);

struct RgbImage {
    int width = 0, height = 0;
    std::vector<Rgb> pixels;  // row-major
    Rgb at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};
std::optional<RgbImage> read_png(const std::string& path);

}  // namespace pc
