#pragma once
// The one picture of the frame that every front end is given (FrontEnd's
// waits, its finish, and a KeyReadObserver): made by the machine for each
// call and valid for that call only, read-only, and plain: reading it
// changes nothing. The machine settles the frame before it makes the view
// (the console's held-back scrolls and kept outlines, platform/console.h),
// for a front end that reads pixels; one that reads none (the headless
// one, FrontEnd::FrameNeeds) is handed the console alone and the held-back
// writes wait. It holds:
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
//
// and what changed, which the machine finds, so that a front end keeps no
// copy of what it shows to compare with:
//
//   generation()       the settled frame's number: a new one whenever its
//                      pixels or background colour differ from the last
//                      frame's, or the console or the drawing records may
//                      have changed since. 0 is no frame; a view without
//                      pixels has the number of the last frame settled.
//   changed_since(g)   the rectangle of the pixels whose colour on the
//                      screen may differ from frame g's (empty: none). For
//                      the frame before, exactly those that differ; further
//                      back, those each frame since changed, some of which
//                      may have changed back (a text shown and wiped in
//                      frames the front end did not show). The whole screen
//                      for frame 0 and for one more than FrameHistory::
//                      kKept frames back.

#include <array>
#include <cstdint>
#include <memory>

#include "platform/console.h"
#include "platform/drawing_record.h"
#include "platform/frame.h"

namespace pc {

// The numbered frames the machine settled, with the pixels each changed:
// found by comparing what was written since the last one (Graphics::
// take_changes) with the pixels it had, kept from the first frame on.
class FrameHistory {
public:
    static constexpr std::uint64_t kKept = 128;

    std::uint64_t generation() const { return generation_; }
    // The screen was settled: `written` holds every pixel written since the
    // last call, and `changes` counts what else a view holds may have
    // changed (the console's and the recorder's counts). A new generation
    // when its pixels, its background colour or the count differ from the
    // last one's.
    void settled(const Screen& screen, const PixelRect& written, std::uint64_t changes);
    PixelRect changed_since(std::uint64_t generation) const;

private:
    std::array<PixelRect, kKept> pixels_{};  // [g % kKept]: what frame g changed
    std::unique_ptr<Frame> last_;            // the pixels of the last one
    int last_bkcolor_ = 0;
    std::uint64_t generation_ = 0;
    std::uint64_t changes_ = 0;
};

class FrameView {
public:
    FrameView(const Screen* screen, const Console& console, const DrawingRecorder* drawing, const FrameHistory& history)
        : screen_(screen), console_(console), drawing_(drawing), history_(history) {}

    const Screen* screen() const { return screen_; }
    const Console& console() const { return console_; }
    const DrawingRecorder* drawing() const { return drawing_; }
    std::uint64_t generation() const { return history_.generation(); }
    PixelRect changed_since(std::uint64_t generation) const { return history_.changed_since(generation); }

private:
    const Screen* screen_;
    const Console& console_;
    const DrawingRecorder* drawing_;
    const FrameHistory& history_;
};

}  // namespace pc
