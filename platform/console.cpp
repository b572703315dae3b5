#include "platform/console.h"

#include <algorithm>
#include <cstring>

#include "platform/console_font.h"
#include "platform/cp437.h"
#include "platform/graphics.h"

namespace pc {

void Console::reset() {
    for (auto& row : grid_) row.fill(' ');
    col_ = 0;
    row_ = 0;
}

void Console::clear_grid() {
    for (auto& row : grid_) row.fill(' ');
}

void Console::draw_cell(int row, int col, std::uint8_t ch) {
    grid_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] = ch;
    Frame& f = g_.frame();
    const std::uint8_t* glyph = kConsoleFont[ch];
    const int x0 = col * kCellWidth, y0 = row * kCellHeight;
    for (int dy = 0; dy < kCellHeight; ++dy) {
        const std::uint8_t bits = glyph[dy];
        for (int dx = 0; dx < kCellWidth; ++dx)
            f.at(x0 + dx, y0 + dy) = (bits & (0x80u >> dx)) ? static_cast<std::uint8_t>(kConsoleColour) : 0;
    }
}

void Console::scroll_up() {
    Frame& f = g_.frame();
    const std::size_t row_bytes = static_cast<std::size_t>(kScreenWidth) * kCellHeight;
    std::memmove(f.pixels.data(), f.pixels.data() + row_bytes, f.pixels.size() - row_bytes);
    std::fill(f.pixels.end() - static_cast<std::ptrdiff_t>(row_bytes), f.pixels.end(), std::uint8_t{0});
    std::rotate(grid_.begin(), grid_.begin() + 1, grid_.end());
    grid_.back().fill(' ');
    g_.drawing_scrolled_up(kCellHeight);
}

void Console::newline() {
    col_ = 0;
    if (++row_ >= kConsoleRows) {
        scroll_up();
        row_ = kConsoleRows - 1;
    }
}

void Console::put(std::uint8_t ch) {
    switch (ch) {
        case '\n': newline(); return;
        case '\r': col_ = 0; return;
        case '\b': if (col_ > 0) --col_; return;
        case '\a': return;
        case '\t':
            // Blanks to the next multiple of 8; from column 72 on, the last
            // of them ends the row (counted, as the row wraps under them).
            for (int blanks = 8 - col_ % 8; blanks > 0; --blanks) put(' ');
            return;
        default: break;
    }
    if (col_ >= kConsoleColumns) newline();
    draw_cell(row_, col_, ch);
    ++col_;
    if (col_ >= kConsoleColumns) newline();
}

void Console::write(std::string_view cp437) {
    for (const char c : cp437) put(static_cast<std::uint8_t>(c));
}

void Console::rub_out() {
    if (col_ > 0) {
        --col_;
    } else if (row_ > 0) {
        --row_;
        col_ = kConsoleColumns - 1;
    } else {
        return;
    }
    draw_cell(row_, col_, ' ');
}

std::string Console::text_utf8() const {
    std::string out;
    for (const auto& row : grid_) {
        std::string_view line(reinterpret_cast<const char*>(row.data()), row.size());
        const auto end = line.find_last_not_of(' ');
        line = end == std::string_view::npos ? std::string_view{} : line.substr(0, end + 1);
        out += cp437::to_utf8(line, cp437::Controls::AsGraphics);
        out.push_back('\n');
    }
    return out;
}

}  // namespace pc
