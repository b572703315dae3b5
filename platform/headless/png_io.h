#pragma once
// Screens as PNG files: what the display shows (index 0 as the background
// colour), 640x480, 8-bit RGB; and other pictures of the program (its icon).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/output_file.h"
#include "platform/frame.h"

namespace pc {

// How a screen's files (NNNN.png, NNNN.txt) go through the output gate:
// unsynced, there are many of them; a FIFO at a screen's name is waited
// for, so that a reader of the screens can hold the run at one.
inline core::OutputFile::Options screen_file_options() {
    core::OutputFile::Options options;
    options.sync = false;
    options.wait_for_reader = true;
    return options;
}

bool write_screen_png(const std::string& path, const Screen& screen);
// Any picture: `rgba` holds width x height pixels, row by row, 4 bytes each
// (red, green, blue, alpha: 0 transparent, 255 opaque).
bool write_rgba_png(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba);

struct RgbImage {
    int width = 0, height = 0;
    std::vector<Rgb> pixels;  // row-major
    Rgb at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};
std::optional<RgbImage> read_png(const std::string& path);

}  // namespace pc
