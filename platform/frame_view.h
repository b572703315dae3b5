#pragma once
// The one picture of the frame that every front end is given (FrontEnd's
// waits, its finish, and a KeyReadObserver): read-only, made by the machine
// for each call and valid for that call only. It holds three things, each
// asked for on its own:
//
//   screen()   the pixels and the background colour, as the display shows
//              them. Asking is what settles the console's held-back scrolls
//              (platform/console.h): they are made then, once, and a front
//              end that never asks (the headless one) never makes them. The
//              drawing verbs settle them too, as any use of the pixels does,
//              but for outlines (rectangle(), and line() along a row or a
//              column), which the console keeps to draw after them, where
//              they would have landed; nothing else does.
//   console()  the console's 80x30 grid of code-page-437 cells and its
//              cursor. Always current; reading it settles nothing.
//   drawing()  the texts and lines the drawing verbs recorded
//              (platform/drawing_record.h), in the frame's coordinates
//              (asking settles the held-back scrolls, as the records move
//              with them). Null unless the front end asked for records
//              (FrontEnd::wants_drawing_records): only then is there a
//              recorder, and only then do the verbs do the work of telling
//              it. Each record has its place in the drawing order and the
//              recorder the place of each console cell's last write, so
//              records and cells together say which console text was
//              written over a drawing (DrawingRecorder::over_record) and
//              where a drawing has no text (cell_place 0 under a record).

#include "platform/console.h"
#include "platform/drawing_record.h"
#include "platform/frame.h"
#include "platform/graphics.h"

namespace pc {

class FrameView {
public:
    FrameView(const Graphics& graphics, const Console& console, const DrawingRecorder* drawing = nullptr)
        : graphics_(graphics), console_(console), drawing_(drawing) {}

    const Screen& screen() const { return graphics_.screen(); }
    const Console& console() const { return console_; }
    const DrawingRecorder* drawing() const {
        if (drawing_) graphics_.write_held_back();
        return drawing_;
    }

private:
    const Graphics& graphics_;
    const Console& console_;
    const DrawingRecorder* drawing_;
};

}  // namespace pc
