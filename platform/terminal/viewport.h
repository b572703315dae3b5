#pragma once
// Where the 80x30 screen sits in a terminal of another size.
//
// A larger terminal shows the screen centred. A smaller one shows a window
// of it that holds what the user must see: the rows and columns of the
// console's cursor when the console holds text (where answers are typed and
// the questions were just printed; when an empty line stands between the
// cursor and the last line written, as under a page waiting for a key, that
// line's row in place of the cursor's), else of the last text drawn that still
// shows (a menu's "introdurre scelta..."), and as many of the other drawn
// texts as fit (a logo's single letters are left to fit or not). The window starts at the top-left
// and moves only as far as it must; the cursor wins over the drawn text
// when both do not fit. It follows the console as it writes, as a terminal
// scrolls.
//
// A terminal that gives 0 x 0 (a serial line, `script` with piped input,
// `ssh -tt` from a non-terminal) is as large as COLUMNS and LINES say, else
// 80x30.

#include <optional>

#include "platform/console.h"
#include "platform/frame_view.h"

namespace pc::term {

struct View {
    // The screen's row and column shown on the terminal's first row and
    // column; negative when the screen is set in (centred).
    int top = 0, left = 0;
    int rows = kConsoleRows, columns = kConsoleColumns;  // the terminal's size
    bool smaller() const { return rows < kConsoleRows || columns < kConsoleColumns; }
    friend constexpr bool operator==(const View&, const View&) = default;
};

// Cells of the screen the view must show, from the less to the more
// important: first and last row, first and last column.
struct Focus {
    struct Span {
        int top, bottom, left, right;
    };
    // All the drawn texts that show (from the first's row to the last's),
    // the last drawn, the console's cursor.
    std::optional<Span> texts, text, cursor;
};

View place_view(int columns, int rows, const Focus& focus);
// What the screen's view must show now: the console's cursor when the
// console holds text, the drawn texts that still show.
Focus focus_of(const FrameView& frame);

struct TerminalCells {
    int columns, rows;
};
// The size to use for a terminal that reports columns x rows; env_columns
// and env_lines are the environment's COLUMNS and LINES (nullptr: unset).
TerminalCells usable_size(int columns, int rows, const char* env_columns, const char* env_lines);

}  // namespace pc::term
