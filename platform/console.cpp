#include "platform/console.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/console_font.h"
#include "core/cp437.h"
#include "platform/graphics.h"

namespace pc {

namespace {

static_assert(kConsoleRows * kCellHeight == kScreenHeight && kConsoleColumns * kCellWidth == kScreenWidth,
              "the console grid covers the screen exactly");
static_assert(DrawingRecorder::kRows == kConsoleRows && DrawingRecorder::kColumns == kConsoleColumns,
              "the recorder keeps a place for every console cell");

// The cells [col, col + n) of console row `row`, holding `chars`: each glyph
// row is one 8-byte store, of the eight pixels of its font byte (bit 7 the
// leftmost), in the console colour or index 0.
#if defined(__SSE2__)
// Two glyph rows, their font bytes each eight times over in `bytes`, as
// pixels at `at` of the rows dst[0] and dst[1].
inline void put_two_glyph_rows(__m128i bytes, std::uint8_t* const* dst, std::size_t at) {
    // Byte dx of a glyph row shows bit 7 - dx of its font byte.
    const __m128i bit = _mm_set_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
    const __m128i pixels = _mm_and_si128(_mm_cmpeq_epi8(_mm_and_si128(bytes, bit), bit), _mm_set1_epi8(kConsoleColour));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst[0] + at), pixels);
    _mm_storeh_pd(reinterpret_cast<double*>(dst[1] + at), _mm_castsi128_pd(pixels));
}

// A glyph's 16 font bytes are spread to its 16 pixel rows in registers.
void draw_glyphs(Frame& f, int row, int col, const std::uint8_t* chars, int n) {
    std::uint8_t* dst[kCellHeight];
    for (int dy = 0; dy < kCellHeight; ++dy) dst[dy] = f.row(row * kCellHeight + dy) + col * kCellWidth;
    for (int i = 0; i < n; ++i) {
        const __m128i glyph = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kConsoleFont[chars[i]]));
        // Each font byte eight times over, two glyph rows to a register.
        const __m128i lo = _mm_unpacklo_epi8(glyph, glyph), hi = _mm_unpackhi_epi8(glyph, glyph);
        const __m128i rows0to3 = _mm_unpacklo_epi16(lo, lo), rows4to7 = _mm_unpackhi_epi16(lo, lo);
        const __m128i rows8to11 = _mm_unpacklo_epi16(hi, hi), rows12to15 = _mm_unpackhi_epi16(hi, hi);
        const std::size_t at = static_cast<std::size_t>(i) * kCellWidth;
        put_two_glyph_rows(_mm_unpacklo_epi32(rows0to3, rows0to3), dst + 0, at);
        put_two_glyph_rows(_mm_unpackhi_epi32(rows0to3, rows0to3), dst + 2, at);
        put_two_glyph_rows(_mm_unpacklo_epi32(rows4to7, rows4to7), dst + 4, at);
        put_two_glyph_rows(_mm_unpackhi_epi32(rows4to7, rows4to7), dst + 6, at);
        put_two_glyph_rows(_mm_unpacklo_epi32(rows8to11, rows8to11), dst + 8, at);
        put_two_glyph_rows(_mm_unpackhi_epi32(rows8to11, rows8to11), dst + 10, at);
        put_two_glyph_rows(_mm_unpacklo_epi32(rows12to15, rows12to15), dst + 12, at);
        put_two_glyph_rows(_mm_unpackhi_epi32(rows12to15, rows12to15), dst + 14, at);
    }
}
#else
// The eight pixels of each font byte, from a table.
using GlyphRow = std::array<std::uint8_t, kCellWidth>;
constexpr std::array<GlyphRow, 256> kGlyphRows = [] {
    std::array<GlyphRow, 256> rows{};
    for (unsigned bits = 0; bits < 256; ++bits)
        for (unsigned dx = 0; dx < kCellWidth; ++dx)
            rows[bits][dx] = (bits & (0x80u >> dx)) ? static_cast<std::uint8_t>(kConsoleColour) : 0;
    return rows;
}();

void draw_glyphs(Frame& f, int row, int col, const std::uint8_t* chars, int n) {
    for (int dy = 0; dy < kCellHeight; ++dy) {
        std::uint8_t* dst = f.row(row * kCellHeight + dy) + col * kCellWidth;
        for (int i = 0; i < n; ++i, dst += kCellWidth)
            std::memcpy(dst, kGlyphRows[kConsoleFont[chars[i]][dy]].data(), kCellWidth);
    }
}
#endif

// The pixels of the cells [col, col + n) of console row `row`.
PixelRect cell_pixels(int row, int col, int n) {
    return {col * kCellWidth, row * kCellHeight, (col + n) * kCellWidth - 1, (row + 1) * kCellHeight - 1};
}

// The bytes put() acts on instead of drawing their glyphs.
constexpr bool is_control(char c) { return c == '\n' || c == '\r' || c == '\b' || c == '\a' || c == '\t'; }

// The characters whose glyphs set no pixel (the font is the system's, so
// this is read from it, once).
const std::array<bool, 256>& blank_glyphs() {
    static const std::array<bool, 256> blank = [] {
        std::array<bool, 256> b{};
        for (std::size_t ch = 0; ch < 256; ++ch)
            b[ch] = std::all_of(std::begin(kConsoleFont[ch]), std::end(kConsoleFont[ch]),
                                [](std::uint8_t r) { return r == 0; });
        return b;
    }();
    return blank;
}

}  // namespace

void Console::reset() {
    // The grid is about to forget what held-back rows hold.
    settle();
    ++changes_;
    for (auto& row : grid_) row.fill(' ');
    col_ = 0;
    row_ = 0;
}

void Console::clear_grid() {
    settle();
    ++changes_;
    for (auto& row : grid_) row.fill(' ');
}

void Console::draw_cell(int row, int col, std::uint8_t ch) {
    grid_row(row)[static_cast<std::size_t>(col)] = ch;
    if (DrawingListener* heard = g_.listener()) heard->cells_written(row, col, 1);
    // A row that scrolled in since the frame last moved is drawn when it
    // moves; any other, on the frame as it is after the scrolls.
    if (row >= kConsoleRows - held_scrolls_) return note_printed(row, col, 1);
    settle();
    draw_glyphs(g_.frame(), row, col, &ch, 1);
    g_.written(cell_pixels(row, col, 1));
}

void Console::note_printed(int row, int col, int n) {
    if (kept_.empty()) return;  // no outline for them to be over
    auto& places = printed_after_[ring_index(row)];
    std::fill_n(places.begin() + col, n, outlines_kept_);
}

bool Console::keep(const Outline& outline) {
    if (held_scrolls_ == 0) return false;  // nothing to draw it after
    // One that has moved up by a screenful since it was drawn has left it.
    std::erase_if(kept_, [this](const KeptOutline& k) { return scrolls_ - k.scrolls >= kConsoleRows; });
    if (kept_.size() >= kMaxKeptOutlines) return false;
    kept_.push_back({outline, scrolls_, ++outlines_kept_});
    return true;
}

void Console::draw_kept(Frame& f, int fresh) {
    for (const KeptOutline& k : kept_) {
        const std::uint64_t moved = scrolls_ - k.scrolls;
        if (moved >= kConsoleRows) continue;
        g_.draw_outline(k.outline, static_cast<int>(moved) * kCellHeight);
        // The cells printed after it: only rows that came in since the
        // frame last moved can have been printed on since.
        for (int row = kConsoleRows - fresh; row < kConsoleRows; ++row) {
            const auto& places = printed_after_[ring_index(row)];
            const GridRow& cells = grid_row(row);
            for (int col = 0; col < kConsoleColumns; ++col)
                if (places[static_cast<std::size_t>(col)] >= k.place)
                    draw_glyphs(f, row, col, &cells[static_cast<std::size_t>(col)], 1);
        }
    }
    kept_.clear();
}

void Console::put_glyphs(std::string_view cp437) {
    while (!cp437.empty()) {
        if (col_ >= kConsoleColumns) newline();
        // As far as the row goes; the cells of a held row go to the grid only.
        const int n = static_cast<int>(std::min(cp437.size(), static_cast<std::size_t>(kConsoleColumns - col_)));
        std::uint8_t* cells = grid_row(row_).data() + col_;
        std::memcpy(cells, cp437.data(), static_cast<std::size_t>(n));
        if (DrawingListener* heard = g_.listener()) heard->cells_written(row_, col_, n);
        if (row_ < kConsoleRows - held_scrolls_) {
            settle();
            draw_glyphs(g_.frame(), row_, col_, cells, n);
            g_.written(cell_pixels(row_, col_, n));
        } else {
            note_printed(row_, col_, n);
        }
        col_ += n;
        cp437.remove_prefix(n);
        if (col_ >= kConsoleColumns) newline();
    }
}

void Console::scroll_up() {
    // The old top row becomes the new bottom one, blank: a blank cell draws
    // as index 0, as the row would have been cleared.
    grid_row(0).fill(' ');
    grid_top_ = grid_top_ + 1 < kConsoleRows ? grid_top_ + 1 : 0;
    if (DrawingListener* heard = g_.listener()) heard->console_scrolled();
    // Past a screenful the pixels are all new rows, but the drawn records
    // still move by every row.
    if (held_scrolls_ < kMaxHeldScrolls) ++held_scrolls_;
    ++scrolls_;
}

void Console::write_held() {
    const int scrolls = held_scrolls_;
    held_scrolls_ = 0;
    const int n = std::min(scrolls, kConsoleRows);
    Frame& f = g_.frame();
    // One row at a time, each drawn on the bottom row just after it comes in
    // (the pixels it clears are still in the cache), and moved up by the
    // rows after it. It comes in cleared to index 0, as blank cells draw:
    // only the cells up to the last one with a visible glyph are drawn.
    const auto& blank = blank_glyphs();
    for (int row = kConsoleRows - n; row < kConsoleRows; ++row) {
        f.scroll_up(kCellHeight);
        const GridRow& cells = grid_row(row);
        int end = kConsoleColumns;
        while (end > 0 && blank[cells[static_cast<std::size_t>(end - 1)]]) --end;
        draw_glyphs(f, kConsoleRows - 1, 0, cells.data(), end);
    }
    // The drawn texts and lines move with the pixels, in the same step,
    // which wrote them all (the kept outlines and their cells too).
    g_.scrolled_up(scrolls * kCellHeight);
    draw_kept(f, n);
}

void Console::newline() {
    col_ = 0;
    if (++row_ >= kConsoleRows) {
        scroll_up();
        row_ = kConsoleRows - 1;
    }
}

void Console::put(std::uint8_t ch) {
    ++changes_;
    switch (ch) {
        case '\n': newline(); return;
        case '\r': col_ = 0; return;
        case '\b':
            if (col_ > 0) --col_;
            return;
        case '\a': return;
        case '\t':
            // Blanks to the next multiple of 8; from column 72 on, the last
            // of them ends the row (counted, as the row wraps under them).
            for (int blanks = 8 - col_ % 8; blanks > 0; --blanks) put(' ');
            return;
        default: break;
    }
    const char c = static_cast<char>(ch);
    put_glyphs(std::string_view(&c, 1));
}

void Console::write(std::string_view cp437) {
    ++changes_;
    // Runs of glyphs go together; the bytes put() acts on, one by one.
    while (!cp437.empty()) {
        std::size_t run = 0;
        while (run < cp437.size() && !is_control(cp437[run])) ++run;
        put_glyphs(cp437.substr(0, run));
        if (run == cp437.size()) return;
        put(static_cast<std::uint8_t>(cp437[run]));
        cp437.remove_prefix(run + 1);
    }
}

void Console::rub_out() {
    ++changes_;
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
    for (int r = 0; r < kConsoleRows; ++r) {
        const GridRow& row = grid_row(r);
        std::string_view line(reinterpret_cast<const char*>(row.data()), row.size());
        const auto end = line.find_last_not_of(' ');
        line = end == std::string_view::npos ? std::string_view{} : line.substr(0, end + 1);
        out += core::cp437::to_utf8(line, core::cp437::Controls::AsGraphics);
        out.push_back('\n');
    }
    return out;
}

}  // namespace pc
