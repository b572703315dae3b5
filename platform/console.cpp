#include "platform/console.h"

#include <algorithm>
#include <cstring>

#include "platform/console_font.h"
#include "platform/cp437.h"
#include "platform/graphics.h"

namespace pc {

namespace {

// The pixels of one glyph row: for each byte of the font, its eight pixels,
// leftmost first, in the console colour or index 0.
using GlyphRow = std::array<std::uint8_t, kCellWidth>;
constexpr std::array<GlyphRow, 256> kGlyphRows = [] {
    std::array<GlyphRow, 256> rows{};
    for (unsigned bits = 0; bits < 256; ++bits)
        for (unsigned dx = 0; dx < kCellWidth; ++dx)
            rows[bits][dx] = (bits & (0x80u >> dx)) ? static_cast<std::uint8_t>(kConsoleColour) : 0;
    return rows;
}();

constexpr std::size_t kRowBytes = static_cast<std::size_t>(kScreenWidth) * kCellHeight;
static_assert(kConsoleRows * kCellHeight == kScreenHeight && kConsoleColumns * kCellWidth == kScreenWidth,
              "the console grid covers the screen exactly");

void draw_glyph(Frame& f, int row, int col, std::uint8_t ch) {
    const std::uint8_t* glyph = kConsoleFont[ch];
    std::uint8_t* dst = &f.at(col * kCellWidth, row * kCellHeight);
    for (int dy = 0; dy < kCellHeight; ++dy, dst += kScreenWidth)
        std::memcpy(dst, kGlyphRows[glyph[dy]].data(), kCellWidth);
}

}  // namespace

void Console::reset() {
    // The grid is about to forget what held-back rows hold.
    if (held_scrolls_ > 0) g_.write_held_back();
    for (auto& row : grid_) row.fill(' ');
    col_ = 0;
    row_ = 0;
}

void Console::clear_grid() {
    if (held_scrolls_ > 0) g_.write_held_back();
    for (auto& row : grid_) row.fill(' ');
}

void Console::draw_cell(int row, int col, std::uint8_t ch) {
    grid_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] = ch;
    // A row that scrolled in since the frame last moved is drawn when it moves.
    if (row >= kConsoleRows - held_scrolls_) return;
    draw_glyph(g_.frame(), row, col, ch);
}

void Console::scroll_up() {
    std::rotate(grid_.begin(), grid_.begin() + 1, grid_.end());
    grid_.back().fill(' ');
    // A blank cell draws as index 0, as the row would have been cleared.
    // Past a screenful the pixels are all new rows, but the drawn records
    // still move by every row.
    if (held_scrolls_ < kMaxHeldScrolls) ++held_scrolls_;
    g_.hold_back(*this);
}

void Console::write_now() {
    const int scrolls = held_scrolls_;
    held_scrolls_ = 0;
    if (scrolls == 0) return;
    const int n = std::min(scrolls, kConsoleRows);
    Frame& f = g_.frame();
    const int kept = kConsoleRows - n;
    std::memmove(f.pixels.data(), f.pixels.data() + static_cast<std::size_t>(n) * kRowBytes,
                 static_cast<std::size_t>(kept) * kRowBytes);
    for (int row = kept; row < kConsoleRows; ++row) {
        const auto& cells = grid_[static_cast<std::size_t>(row)];
        for (int dy = 0; dy < kCellHeight; ++dy) {
            std::uint8_t* dst = &f.at(0, row * kCellHeight + dy);
            for (int col = 0; col < kConsoleColumns; ++col, dst += kCellWidth)
                std::memcpy(dst, kGlyphRows[kConsoleFont[cells[static_cast<std::size_t>(col)]][dy]].data(), kCellWidth);
        }
    }
    // The drawn texts and lines move with the pixels, in the same step.
    g_.drawing_scrolled_up(scrolls * kCellHeight);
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
