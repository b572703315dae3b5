#pragma once
// What the drawing verbs left on the screen as texts and straight lines,
// for a front end that cannot show the pixels (a text terminal). Graphics
// tells a DrawingListener of every row or column drawn as a line, every
// stroked text, every clear and every move of the whole frame; it has no
// listener unless a front end asked for the records (FrontEnd::
// wants_drawing_records), and then draws exactly as without one.
//
// The DrawingRecorder keeps them: a clear drops everything; a text drops
// the texts it is drawn over most of; the same line drawn again takes the
// new colour; a move up drops what leaves the top. Both lists are in the
// order things were drawn, and bounded: a screen that draws more without
// clearing loses its oldest records.

#include <cstddef>
#include <string>
#include <vector>

namespace pc {

struct DrawnText {
    int x, y;           // top-left corner of its box
    int width, height;  // the box, in pixels
    int size;
    int colour;
    std::string cp437_text;
    bool operator==(const DrawnText&) const = default;
};
struct DrawnLine {  // a row or a column, x1 <= x2, y1 <= y2
    int x1, y1, x2, y2;
    int colour;
    bool operator==(const DrawnLine&) const = default;
};

// Told of each drawing call, after its held-back writes (Graphics::
// hold_back) are made, so coordinates are those of the frame as it is.
class DrawingListener {
public:
    virtual void line_drawn(const DrawnLine& line) = 0;
    virtual void text_drawn(const DrawnText& text) = 0;
    virtual void cleared() = 0;
    // The whole frame moved up by dy pixels (the console's scrolls).
    virtual void moved_up(int dy) = 0;

protected:
    ~DrawingListener() = default;
};

class DrawingRecorder final : public DrawingListener {
public:
    static constexpr std::size_t kMaxRecords = 2048;

    const std::vector<DrawnText>& texts() const { return texts_; }
    const std::vector<DrawnLine>& lines() const { return lines_; }
    bool operator==(const DrawingRecorder& o) const { return texts_ == o.texts_ && lines_ == o.lines_; }

    void line_drawn(const DrawnLine& line) override;
    void text_drawn(const DrawnText& text) override;
    void cleared() override {
        texts_.clear();
        lines_.clear();
    }
    void moved_up(int dy) override;

private:
    std::vector<DrawnText> texts_;
    std::vector<DrawnLine> lines_;
};

}  // namespace pc
