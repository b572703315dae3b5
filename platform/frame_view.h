#pragma once
// The one picture of the frame that every front end is given (FrontEnd's
// waits, its finish, and a KeyReadObserver): made by the machine for each
// call and valid for that call only, read-only, and plain: reading it
// changes nothing. The machine settles the frame before it makes the view
// (the console's held-back scrolls and kept outlines, platform/console.h),
// for a front end that reads pixels; one that reads none (the headless
// one, FrameNeeds) is handed the console alone and the held-back writes
// wait. It holds:
//
//   screen()   the pixels and the background colour, as the display shows
//              them. Null when the front end reads no pixels.
//   console()  the console's 80x30 grid of code-page-437 cells and its
//              cursor.
//   drawing()  the texts and lines the drawing verbs recorded
//              (platform/drawing_record.h), in the frame's coordinates.
//              Null unless the front end asked for records
//              (FrameNeeds::drawing_records): only then is there a
//              recorder, and only then do the verbs do the work of telling
//              it. Each record has its place in the drawing order and the
//              recorder the place of each console cell's last write, so
//              records and cells together say which console text was
//              written over a drawing (DrawingRecorder::over_record) and
//              where a drawing has no text (cell_place 0 under a record).

#include "platform/console.h"
#include "platform/drawing_record.h"
#include "platform/frame.h"

namespace pc {

class FrameView {
public:
    FrameView(const Screen* screen, const Console& console, const DrawingRecorder* drawing)
        : screen_(screen), console_(console), drawing_(drawing) {}

    const Screen* screen() const { return screen_; }
    const Console& console() const { return console_; }
    const DrawingRecorder* drawing() const { return drawing_; }

private:
    const Screen* screen_;
    const Console& console_;
    const DrawingRecorder* drawing_;
};

}  // namespace pc
