#include "platform/terminal/viewport.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "platform/terminal/text_view.h"

namespace pc::term {

namespace {

// The first screen line (row or column) of a terminal of `have` lines, for
// a screen of `need`, showing the spans in the order given.
int place(int have, int need, std::initializer_list<std::optional<std::pair<int, int>>> spans) {
    if (have >= need) return -((have - need) / 2);
    int start = 0;
    for (const auto& s : spans) {
        if (!s) continue;
        if (s->second >= start + have) start = s->second - have + 1;
        if (s->first < start) start = s->first;
    }
    return std::clamp(start, 0, need - have);
}

bool blank_row(const Console& console, int row) {
    for (int col = 0; col < kConsoleColumns; ++col)
        if (console.cell(row, col) != ' ') return false;
    return true;
}

int positive(const char* text) {
    if (!text) return 0;
    int n = 0;
    const char* end = text + std::strlen(text);
    const auto r = std::from_chars(text, end, n);
    return r.ec == std::errc{} && r.ptr == end && n > 0 && n < 10000 ? n : 0;
}

}  // namespace

View place_view(int columns, int rows, const Focus& focus) {
    auto rows_of = [](const std::optional<Focus::Span>& s) -> std::optional<std::pair<int, int>> {
        if (!s) return std::nullopt;
        return std::pair{s->top, s->bottom};
    };
    auto columns_of = [](const std::optional<Focus::Span>& s) -> std::optional<std::pair<int, int>> {
        if (!s) return std::nullopt;
        return std::pair{s->left, s->right};
    };
    View v;
    v.rows = rows;
    v.columns = columns;
    v.top = place(rows, kConsoleRows, {rows_of(focus.texts), rows_of(focus.text), rows_of(focus.cursor)});
    v.left =
        place(columns, kConsoleColumns, {columns_of(focus.texts), columns_of(focus.text), columns_of(focus.cursor)});
    return v;
}

Focus focus_of(const FrameView& view) {
    Focus f;
    const Console& console = view.console();
    const DrawingRecorder* drawing = view.drawing();
    const Frame& frame = view.screen()->frame;
    static const std::vector<DrawnText> kNone;
    for (const DrawnText& t : drawing ? drawing->texts() : kNone) {
        // Letters drawn one by one make the logos, which may go first.
        if (t.cp437_text.size() < 2 || !text_shows(frame, t)) continue;
        const int row = text_row(t), col = text_column(t);
        f.text = Focus::Span{row, row, col, col + static_cast<int>(t.cp437_text.size()) - 1};
        if (!f.texts) f.texts = f.text;
        f.texts->top = std::min(f.texts->top, row);
        f.texts->bottom = std::max(f.texts->bottom, row);
        f.texts->left = std::min(f.texts->left, f.text->left);
        f.texts->right = std::max(f.texts->right, f.text->right);
    }
    int last_written = -1;  // the console's last row with text above or on the cursor's
    for (int row = 0; row <= console.row(); ++row)
        if (!blank_row(console, row)) last_written = row;
    bool holds_text = last_written >= 0;
    for (int row = console.row() + 1; row < kConsoleRows && !holds_text; ++row) holds_text = !blank_row(console, row);
    if (!holds_text) return f;
    int row = console.row();
    // A page that ended with an empty line waits with the cursor under it:
    // its last written line stands for the cursor, so that the page shows
    // whole where it fits (five cards of a card file in 24 rows).
    if (last_written >= 0 && last_written < row - 1) row = last_written;
    f.cursor = Focus::Span{row, row, console.column(), console.column()};
    return f;
}

TerminalCells usable_size(int columns, int rows, const char* env_columns, const char* env_lines) {
    if (columns > 0 && rows > 0) return {columns, rows};
    const int c = positive(env_columns), r = positive(env_lines);
    return {c > 0 ? c : kConsoleColumns, r > 0 ? r : kConsoleRows};
}

}  // namespace pc::term
