#include "platform/terminal/text_view.h"

#include <algorithm>

#include "core/cp437.h"

namespace pc::term {

namespace {

constexpr int kCols = kConsoleColumns, kRows = kConsoleRows;

Cell& at(CellGrid& g, int row, int col) { return g[static_cast<std::size_t>(row * kCols + col)]; }

int shown_index(const Screen& s, int index) { return index == 0 ? s.bkcolor : index; }

// Which way lines leave a cell.
enum : std::uint8_t { Left = 1, Right = 2, Up = 4, Down = 8 };

char32_t box_char(std::uint8_t ways) {
    switch (ways) {
        case Left:
        case Right:
        case Left | Right: return U'─';
        case Up:
        case Down:
        case Up | Down: return U'│';
        case Right | Down: return U'┌';
        case Left | Down: return U'┐';
        case Right | Up: return U'└';
        case Left | Up: return U'┘';
        case Left | Right | Down: return U'┬';
        case Left | Right | Up: return U'┴';
        case Up | Down | Right: return U'├';
        case Up | Down | Left: return U'┤';
        default: return U'┼';
    }
}

// A record still shows when most of what it drew is still in its colour
// (not cleared, filled or drawn over since).
bool line_shows(const Frame& f, const DrawnLine& l) {
    int seen = 0, kept = 0;
    const int steps = std::max(l.x2 - l.x1, l.y2 - l.y1) / 4 + 1;
    for (int i = 0; i < steps; ++i) {
        const int x = l.x1 + (l.x2 - l.x1) * i / std::max(steps - 1, 1);
        const int y = l.y1 + (l.y2 - l.y1) * i / std::max(steps - 1, 1);
        if (!Frame::contains(x, y)) continue;
        ++seen;
        if (f.at(x, y) == l.colour) ++kept;
    }
    return seen > 0 && 2 * kept >= seen;
}

// A text this tall (the title's logo letters, the farewell's "CIAO !")
// reads badly as one character a letter: its cells show its pixels.
constexpr int kLargeTextHeight = 3 * kCellHeight;
bool drawn_large(const DrawnText& t) { return t.height >= kLargeTextHeight; }

// The quadrant blocks, by which quarters are in the foreground colour:
// 1 top left, 2 top right, 4 bottom left, 8 bottom right.
constexpr char32_t kQuadrants[16] = {U' ', U'▘', U'▝', U'▀', U'▖', U'▌', U'▞', U'▛',
                                     U'▗', U'▚', U'▐', U'▜', U'▄', U'▙', U'▟', U'█'};

// A cell of drawing without text as a quadrant block: its background the
// colour most of its pixels show, its foreground the next; a quarter is
// foreground when it holds at least half as much drawing (pixels not in
// the background colour) as the fullest quarter, so that thin strokes,
// points and a circle's line show as well as filled areas. A cell of one
// colour stays as it is.
void draw_pixels(const Screen& s, int row, int col, Cell& cell) {
    constexpr int kHalfW = kCellWidth / 2, kHalfH = kCellHeight / 2;
    int count[16] = {};
    int quarter[4][16] = {};
    for (int dy = 0; dy < kCellHeight; ++dy) {
        const std::uint8_t* p = s.frame.row(row * kCellHeight + dy) + col * kCellWidth;
        for (int dx = 0; dx < kCellWidth; ++dx) {
            const int c = shown_index(s, p[dx] & 15);
            ++count[c];
            ++quarter[(dy < kHalfH ? 0 : 2) + (dx < kHalfW ? 0 : 1)][c];
        }
    }
    const int bg = static_cast<int>(std::max_element(count, count + 16) - count);
    int fg = -1;
    for (int c = 0; c < 16; ++c)
        if (c != bg && count[c] > 0 && (fg < 0 || count[c] > count[fg])) fg = c;
    if (fg < 0) return;
    int drawn[4], most = 0;
    for (int q = 0; q < 4; ++q) most = std::max(most, drawn[q] = kHalfW * kHalfH - quarter[q][bg]);
    unsigned mask = 0;
    for (unsigned q = 0; q < 4; ++q)
        if (2 * drawn[q] >= most) mask |= 1u << q;
    cell.bg = static_cast<std::uint8_t>(bg);
    cell.fg = static_cast<std::uint8_t>(fg);
    cell.ch = kQuadrants[mask];
}

}  // namespace

CellGrid compose_text_view(const FrameView& frame) {
    const Screen& screen = *frame.screen();
    const Console& console = frame.console();
    static const DrawingRecorder kNothingRecorded;
    const DrawingRecorder* recorded = frame.drawing();
    const DrawingRecorder& drawing = recorded ? *recorded : kNothingRecorded;
    const Frame& f = screen.frame;
    CellGrid grid;
    for (int row = 0; row < kRows; ++row) {
        for (int col = 0; col < kCols; ++col) {
            int count[16] = {};
            for (int dy = 0; dy < kCellHeight; ++dy) {
                const std::uint8_t* p = f.row(row * kCellHeight + dy) + col * kCellWidth;
                for (int dx = 0; dx < kCellWidth; ++dx) ++count[p[dx] & 15];
            }
            const int most = static_cast<int>(std::max_element(count, count + 16) - count);
            Cell& c = at(grid, row, col);
            c.bg = static_cast<std::uint8_t>(shown_index(screen, most));
            c.fg = c.bg == 7 ? 0 : 7;
        }
    }
    std::array<std::uint8_t, kCols * kRows> ways{};
    for (const DrawnLine& l : drawing.lines()) {
        if (!line_shows(f, l)) continue;
        const auto fg = static_cast<std::uint8_t>(shown_index(screen, l.colour & 15));
        // Where the console wrote after the line was drawn (blanks, as a
        // field cleared on a frame that has scrolled up), the line is gone.
        auto mark = [&](int row, int col, std::uint8_t w) {
            if (row < 0 || row >= kRows || col < 0 || col >= kCols) return;
            if (drawing.over_record(row, col, l.order)) return;
            ways[static_cast<std::size_t>(row * kCols + col)] |= w;
            at(grid, row, col).fg = fg;
        };
        if (l.y1 == l.y2) {
            const int row = l.y1 / kCellHeight;
            const int c1 = std::max(l.x1, 0) / kCellWidth, c2 = std::min(l.x2, kScreenWidth - 1) / kCellWidth;
            for (int c = c1; c <= c2; ++c)
                mark(row, c,
                     static_cast<std::uint8_t>((c > c1 || c1 == c2 ? Left : 0) | (c < c2 || c1 == c2 ? Right : 0)));
        } else {
            const int col = l.x1 / kCellWidth;
            const int r1 = std::max(l.y1, 0) / kCellHeight, r2 = std::min(l.y2, kScreenHeight - 1) / kCellHeight;
            for (int r = r1; r <= r2; ++r)
                mark(r, col,
                     static_cast<std::uint8_t>((r > r1 || r1 == r2 ? Up : 0) | (r < r2 || r1 == r2 ? Down : 0)));
        }
    }
    for (std::size_t i = 0; i < ways.size(); ++i)
        if (ways[i]) grid[i].ch = box_char(ways[i]);
    // Drawing without text: cells the console has not written since the
    // clear, with no line and no text that shows as characters on them.
    // A text's serifs may reach a little past its box.
    constexpr int kInkPast = kCellWidth / 2;
    std::array<bool, kCols * kRows> text_on{};
    for (const DrawnText& t : drawing.texts()) {
        if (drawn_large(t) || !text_shows(f, t)) continue;  // shows: some pixel of it is on the screen
        const int y0 = std::max(t.y, 0), y1 = std::min(t.y + t.height, kScreenHeight);
        const int x0 = static_cast<int>(std::max<std::int64_t>(std::int64_t{t.x} - kInkPast, 0));
        const int x1 = static_cast<int>(std::min<std::int64_t>(std::int64_t{t.x} + t.width + kInkPast, kScreenWidth));
        for (int r = y0 / kCellHeight; r <= (y1 - 1) / kCellHeight; ++r)
            for (int c = x0 / kCellWidth; c <= (x1 - 1) / kCellWidth; ++c)
                text_on[static_cast<std::size_t>(r * kCols + c)] = true;
    }
    if (recorded) {
        for (int row = 0; row < kRows; ++row)
            for (int col = 0; col < kCols; ++col) {
                const auto i = static_cast<std::size_t>(row * kCols + col);
                if (ways[i] || text_on[i] || drawing.cell_place(row, col) != 0 || console.cell(row, col) != ' ')
                    continue;
                draw_pixels(screen, row, col, grid[i]);
            }
    }
    for (const DrawnText& t : drawing.texts()) {
        if (drawn_large(t) || !text_shows(f, t)) continue;
        const int row = text_row(t), col = text_column(t);
        if (row < 0 || row >= kRows) continue;
        const auto fg = static_cast<std::uint8_t>(shown_index(screen, t.colour & 15));
        for (std::size_t i = 0; i < t.cp437_text.size(); ++i) {
            const int c = col + static_cast<int>(i);
            if (c < 0) continue;
            if (c >= kCols) break;
            Cell& cell = at(grid, row, c);
            cell.ch = core::cp437::to_unicode(static_cast<std::uint8_t>(t.cp437_text[i]));
            cell.fg = fg;
        }
    }
    for (int row = 0; row < kRows; ++row) {
        for (int col = 0; col < kCols; ++col) {
            const std::uint8_t b = console.cell(row, col);
            if (b == ' ') continue;
            Cell& cell = at(grid, row, col);
            cell.ch = core::cp437::to_unicode(b);
            cell.fg = kConsoleColour;
        }
    }
    return grid;
}

bool text_shows(const Frame& f, const DrawnText& t) {
    const int x0 = std::max(t.x, 0), x1 = std::min(t.x + t.width, kScreenWidth);
    const int y0 = std::max(t.y, 0), y1 = std::min(t.y + t.height, kScreenHeight);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (f.at(x, y) == t.colour) return true;
    return false;
}

int text_row(const DrawnText& t) { return (t.y + kCellHeight / 2) / kCellHeight; }
int text_column(const DrawnText& t) { return (t.x + kCellWidth / 2) / kCellWidth; }

std::string cell_changes(const CellGrid* before, const CellGrid& after, const View& view, const CellWriter& writer) {
    std::string out;
    int cur_row = -1, cur_col = -1, cur_fg = -1, cur_bg = -1;
    bool in_acs = false;
    for (int trow = 0; trow < view.rows; ++trow) {
        const int row = trow + view.top;
        if (row < 0 || row >= kRows) continue;
        for (int tcol = 0; tcol < view.columns; ++tcol) {
            const int col = tcol + view.left;
            if (col < 0 || col >= kCols) continue;
            const std::size_t i = static_cast<std::size_t>(row * kCols + col);
            const Cell& c = after[i];
            if (before && (*before)[i] == c) continue;
            if (trow != cur_row || tcol != cur_col) writer.move_to(out, trow, tcol);
            if (c.fg != cur_fg || c.bg != cur_bg) {
                writer.end(out, in_acs);  // a colour change may reset the character set
                writer.colours(out, c.fg, c.bg);
                cur_fg = c.fg;
                cur_bg = c.bg;
            }
            writer.glyph(out, c.ch, in_acs);
            cur_row = trow;
            cur_col = tcol + 1;
        }
    }
    writer.end(out, in_acs);
    return out;
}

std::string cell_changes(const CellGrid* before, const CellGrid& after, int columns, int rows) {
    View view;
    view.columns = columns;
    view.rows = rows;
    static const CellWriter xterm;
    return cell_changes(before, after, view, xterm);
}

}  // namespace pc::term
