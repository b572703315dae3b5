#pragma once
// The screen as 80x30 character cells, for a terminal that shows no images.
// Console text shows as it is; texts drawn with the stroked font sit at the
// cell nearest their top-left corner; rows and columns drawn as lines
// become box-drawing characters on the cells they cross, except where the
// console wrote after them (the blanks of a field cleared over a frame that
// scrolled up wipe the line there); each cell's background is the colour
// most of its pixels show. Drawing without text (cells the console has not
// written since the clear, under no line and no text: circles, points, a
// moved image, and texts drawn three rows tall or more, whose letters would
// read as single scattered characters) shows its pixels as quadrant blocks
// in the cell's two main colours. Colours are the 16 of the screen's
// palette, given as the 16 ANSI colours.

#include <array>
#include <cstdint>
#include <string>

#include "platform/console.h"
#include "platform/frame_view.h"
#include "platform/terminal/cell_writer.h"
#include "platform/terminal/viewport.h"

namespace pc::term {

struct Cell {
    char32_t ch = ' ';
    std::uint8_t fg = 7, bg = 0;  // palette indices, as shown
    friend constexpr bool operator==(Cell, Cell) = default;
};

using CellGrid = std::array<Cell, kConsoleColumns * kConsoleRows>;

// The cells of `frame`; its drawing records (none when it has no recorder)
// give the lines and texts.
CellGrid compose_text_view(const FrameView& frame);

// The bytes that turn a terminal showing `before` (nullptr: unknown) into
// one showing `after`, through `view` (the same view `before` was shown
// through): only the cells that changed, each placed with a cursor move
// when not next to the one before.
std::string cell_changes(const CellGrid* before, const CellGrid& after, const View& view, const CellWriter& writer);
// The same for a terminal of columns x rows cells that shows the screen
// from its top-left corner, as xterm takes it.
std::string cell_changes(const CellGrid* before, const CellGrid& after, int columns, int rows);

// Whether a drawn text still shows (not cleared, filled or drawn over
// since), and the cell it starts on.
bool text_shows(const Frame& frame, const DrawnText& text);
int text_row(const DrawnText& text);
int text_column(const DrawnText& text);

}  // namespace pc::term
