#pragma once
// The text console shown over the graphics: 80 columns x 30 rows of 8x16
// cells drawn with the code-page-437 VGA font. A printed character repaints
// its whole cell: glyph pixels in the console colour (15, white), the rest
// of the cell in index 0, so it shows the background colour. "\n" starts the
// next row, "\r" goes to column 0, "\b" moves one cell back, "\t" to the next
// multiple of 8; after column 80 the cursor moves to the next row; past the
// last row the whole screen (drawing included) moves up one row and the
// freed bottom row is cleared to index 0.
//
// Scrolling is held back: line ends at the bottom row only count the rows to
// move, and the frame moves by all of them at settle(); the cells printed
// meanwhile on the rows that scrolled in are drawn then, from the grid. The
// frame moves by its row origin (Frame::scroll_up), so a scroll copies no
// pixel: it costs the drawing of the rows that come in, whatever the screen
// above them holds. Until settle() the frame lags the grid: whoever draws on
// the frame, reads it or hands it over settles first (pc::Machine does, for
// every drawing verb but the outlines below, and before each frame it hands
// to a front end that shows pixels). The console settles by itself before it
// draws on a row that did not scroll in, and before its grid forgets rows.
//
// An outline drawn while scrolls are held (a screen's frame drawn again
// after each record it prints) need not make them: keep() takes it and
// settle() draws it where it would have landed had the frame moved before
// it (so many rows up as there were line ends after it), then draws again
// over it the cells printed after it, as they would have been drawn over
// it. Kept outlines are few (those that scrolled off the screen whole are
// forgotten; past kMaxKeptOutlines keep() refuses), and only while they are
// kept do the cells printed note when. A headless search that shows 1% of
// a large log spends ~40% less time with both held back than with neither
// (bench/log_search.sh).

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics.h"

namespace pc {

inline constexpr int kConsoleColumns = 80;
inline constexpr int kConsoleRows = 30;
inline constexpr int kCellWidth = 8;
inline constexpr int kCellHeight = 16;
inline constexpr int kConsoleColour = 15;

class Console {
public:
    explicit Console(Graphics& g) : g_(g) { reset(); }
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // Cursor to the top-left cell, grid blank.
    void reset();
    // The screen was cleared: the grid is blank, the cursor stays.
    void clear_grid();
    // Prints code-page-437 bytes at the cursor.
    void write(std::string_view cp437);
    void put(std::uint8_t ch);
    // Erases the cell before the cursor and moves onto it (line editing).
    void rub_out();

    int column() const { return col_; }
    int row() const { return row_; }
    std::uint8_t cell(int row, int col) const { return grid_row(row)[static_cast<std::size_t>(col)]; }
    // The grid as UTF-8, one line per row, trailing blanks cut.
    std::string text_utf8() const;
    // Counts the calls that may have changed the grid or the cursor: the
    // same count, the same console.
    std::uint64_t changes() const { return changes_; }

    // The held-back writes made: the frame moves up by the rows held, the
    // rows that came in are drawn from the grid, then the kept outlines.
    void settle() {
        if (held_scrolls_ > 0) write_held();
    }
    // An outline (Outline) is about to be drawn: true when it is kept, for
    // settle() to draw; false when no scroll is held or too many outlines
    // are kept: the caller settles and draws it at once.
    bool keep(const Outline& outline);
    // The frame is about to be cleared whole: the held-back writes would
    // move pixels about to be overwritten (the grid has scrolled already),
    // so they are forgotten unmade.
    void forget_held() {
        held_scrolls_ = 0;
        kept_.clear();
    }

private:
    using GridRow = std::array<std::uint8_t, kConsoleColumns>;
    // Console row `row`: the grid is a ring of rows, so that a scroll moves
    // its origin, not its cells.
    GridRow& grid_row(int row) { return grid_[ring_index(row)]; }
    const GridRow& grid_row(int row) const { return grid_[ring_index(row)]; }
    std::size_t ring_index(int row) const {
        const int r = row + grid_top_;
        return static_cast<std::size_t>(r < kConsoleRows ? r : r - kConsoleRows);
    }
    void draw_cell(int row, int col, std::uint8_t ch);
    // Prints a run of bytes that are all glyphs (no control among them).
    void put_glyphs(std::string_view cp437);
    void newline();
    void scroll_up();
    // settle() with scrolls held: the frame moves up by held_scrolls_ rows
    // and the rows freed at the bottom are drawn from the grid.
    void write_held();
    // The kept outlines, drawn over the rows just moved in (the bottom
    // `fresh` rows), with the cells printed after each drawn again over it.
    void draw_kept(Frame& f, int fresh);
    // Cells [col, col + n) of row `row` were printed while outlines are kept.
    void note_printed(int row, int col, int n);

    Graphics& g_;
    std::array<GridRow, kConsoleRows> grid_{};
    int grid_top_ = 0;  // the ring row that is console row 0
    int col_ = 0;
    int row_ = 0;
    // Rows the frame has still to move up; the bottom held_scrolls_ rows of
    // the grid (all of them, from kConsoleRows on) are not in the frame yet.
    static constexpr int kMaxHeldScrolls = (1 << 30) / kCellHeight;
    int held_scrolls_ = 0;
    std::uint64_t scrolls_ = 0;  // every scroll since the start, held or made
    std::uint64_t changes_ = 0;

    struct KeptOutline {
        Outline outline;
        std::uint64_t scrolls;  // scrolls_ when it was drawn
        std::uint64_t place;    // its place among all outlines kept, from 1
    };
    static constexpr std::size_t kMaxKeptOutlines = 64;
    std::vector<KeptOutline> kept_;  // in the order drawn
    std::uint64_t outlines_kept_ = 0;
    // For each cell (rows in the ring, as the grid's): the place of the
    // last outline kept before it was last printed while outlines were
    // kept. A kept outline whose place is not above it lies under the cell.
    std::array<std::array<std::uint64_t, kConsoleColumns>, kConsoleRows> printed_after_{};
};

}  // namespace pc
