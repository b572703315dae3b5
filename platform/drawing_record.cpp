#include "platform/drawing_record.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace pc {

namespace {
template <class T>
void keep_bounded(std::vector<T>& v) {
    if (v.size() > DrawingRecorder::kMaxRecords)
        v.erase(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() - DrawingRecorder::kMaxRecords));
}
}  // namespace

void DrawingRecorder::line_drawn(const DrawnLine& l) {
    ++changes_;
    // The same line drawn again (a frame redrawn in another colour) takes
    // the new colour.
    std::erase_if(lines_,
                  [&](const DrawnLine& o) { return o.x1 == l.x1 && o.y1 == l.y1 && o.x2 == l.x2 && o.y2 == l.y2; });
    lines_.push_back(l);
    lines_.back().order = next_order();
    keep_bounded(lines_);
}

void DrawingRecorder::text_drawn(const DrawnText& t) {
    ++changes_;
    // A text drawn over most of another takes its place (neighbours whose
    // boxes merely touch, as lines of a menu, stay).
    std::erase_if(texts_, [&](const DrawnText& o) {
        const int w = std::min(o.x + o.width, t.x + t.width) - std::max(o.x, t.x);
        const int h = std::min(o.y + o.height, t.y + t.height) - std::max(o.y, t.y);
        return w > 0 && h > 0 && 2 * w * h > o.width * o.height;
    });
    texts_.push_back(t);
    texts_.back().order = next_order();
    keep_bounded(texts_);
}

void DrawingRecorder::cleared() {
    ++changes_;
    texts_.clear();
    lines_.clear();
    for (auto& row : cells_) row.fill(0);
}

void DrawingRecorder::cells_written(int row, int col, int count) {
    ++changes_;
    if (row < 0 || row >= kRows) return;
    const int from = std::max(col, 0), to = std::min(col + count, kColumns);
    for (int c = from; c < to; ++c) cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(c)] = drawn_ + 1;
}

void DrawingRecorder::console_scrolled() {
    ++changes_;
    std::move(cells_.begin() + 1, cells_.end(), cells_.begin());
    cells_.back().fill(0);
}

std::uint64_t DrawingRecorder::cell_place(int row, int col) const {
    if (row < 0 || row >= kRows || col < 0 || col >= kColumns) return 0;
    return cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
}

void DrawingRecorder::moved_up(int dy) {
    ++changes_;
    // What goes above the top is dropped; the rest moves (the coordinates
    // are the callers' own, so in 64 bits until known to fit).
    std::erase_if(texts_, [dy](const DrawnText& t) { return std::int64_t{t.y} + t.height <= dy; });
    std::erase_if(lines_, [dy](const DrawnLine& l) { return l.y2 < dy; });
    auto up = [dy](int& y) { y = static_cast<int>(std::max<std::int64_t>(std::int64_t{y} - dy, INT_MIN)); };
    for (auto& t : texts_) up(t.y);
    for (auto& l : lines_) {
        up(l.y1);
        up(l.y2);
    }
}

}  // namespace pc
