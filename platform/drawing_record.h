#pragma once
// What the drawing verbs left on the screen as texts and straight lines,
// for a front end that cannot show the pixels (a text terminal). Graphics
// tells a DrawingListener of every row or column drawn as a line, every
// stroked text, every clear and every move of the whole frame; it has no
// listener unless a front end asked for the records (FrontEnd::
// FrameNeeds), and then draws exactly as without one.
//
// The console tells it too of the cells it writes and of its scrolls.
//
// The DrawingRecorder keeps them: a clear drops everything; a text drops
// the texts it is drawn over most of; the same line drawn again takes the
// new colour; a move up drops what leaves the top. Both lists are in the
// order things were drawn, and bounded: a screen that draws more without
// clearing loses its oldest records. Each record has its place in that
// order, and each console cell the place its last write came at, so that
// a reader can tell console text written over a drawing (its cells'
// places come after the record's: over_record) from a drawing made over
// console text, and cells the console never wrote since the clear.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pc {

struct DrawnText {
    int x, y;           // top-left corner of its box
    int width, height;  // the box, in pixels
    int size;
    int colour;
    std::string cp437_text;
    std::uint64_t order;  // its place among the records, from 1; given by the recorder
    bool operator==(const DrawnText&) const = default;
};
struct DrawnLine {  // a row or a column, x1 <= x2, y1 <= y2
    int x1, y1, x2, y2;
    int colour;
    std::uint64_t order;  // its place among the records, from 1; given by the recorder
    bool operator==(const DrawnLine&) const = default;
};

// Told of each drawing call, on the frame as it is: writes held back before
// it (the console's scrolls) are made first, so coordinates are those of
// the frame it lands on.
class DrawingListener {
public:
    virtual void line_drawn(const DrawnLine& line) = 0;
    virtual void text_drawn(const DrawnText& text) = 0;
    virtual void cleared() = 0;
    // The whole frame moved up by dy pixels (the console's scrolls).
    virtual void moved_up(int dy) = 0;
    // The console wrote the cells [col, col + count) of its row `row`, and
    // its grid moved up one row (told at once, though the frame's pixels
    // follow later: moved_up).
    virtual void cells_written(int row, int col, int count) = 0;
    virtual void console_scrolled() = 0;

protected:
    ~DrawingListener() = default;
};

class DrawingRecorder final : public DrawingListener {
public:
    static constexpr std::size_t kMaxRecords = 2048;

    const std::vector<DrawnText>& texts() const { return texts_; }
    const std::vector<DrawnLine>& lines() const { return lines_; }
    // Counts what it was told: the same count, the same records.
    std::uint64_t changes() const { return changes_; }
    bool operator==(const DrawingRecorder& o) const { return texts_ == o.texts_ && lines_ == o.lines_; }

    void line_drawn(const DrawnLine& line) override;
    void text_drawn(const DrawnText& text) override;
    void cleared() override;
    void moved_up(int dy) override;
    void cells_written(int row, int col, int count) override;
    void console_scrolled() override;

    // The console wrote cell (row, col) after the record of place `order`
    // was drawn (and so over it, where they meet).
    bool over_record(int row, int col, std::uint64_t order) const { return cell_place(row, col) > order; }
    // 0 when the console wrote nothing there since the last clear; else
    // 1 + the place of the last record drawn before it wrote there.
    std::uint64_t cell_place(int row, int col) const;

    static constexpr int kRows = 30, kColumns = 80;  // the console's grid (checked in platform/console.cpp)

private:
    std::uint64_t next_order() { return ++drawn_; }

    std::vector<DrawnText> texts_;
    std::vector<DrawnLine> lines_;
    std::uint64_t drawn_ = 0;  // records made since the start
    std::uint64_t changes_ = 0;
    std::array<std::array<std::uint64_t, kColumns>, kRows> cells_{};
};

}  // namespace pc
