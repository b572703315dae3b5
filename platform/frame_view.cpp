/*
 * Numbers the settled frames and remembers, in a ring of rectangles, which pixels each changed.
 * settled() compares the written area with its own copy of the last frame and updates that copy;
 * changed_since() joins the rectangles of the later frames.
 */
#include "platform/frame_view.h"

#include <algorithm>
#include <cstring>

namespace pc {

namespace {

// The smallest rectangle that holds the pixels of `written` where `now`
// differs from `last`, and `last` made the same as `now` there.
PixelRect take_differences(Frame& last, const Frame& now, PixelRect written) {
    written = {std::max(written.x0, 0), std::max(written.y0, 0), std::min(written.x1, kScreenWidth - 1),
               std::min(written.y1, kScreenHeight - 1)};
    PixelRect changed;
    if (written.empty()) return changed;
    const auto width = static_cast<std::size_t>(written.x1 - written.x0 + 1);
    for (int y = written.y0; y <= written.y1; ++y) {
        std::uint8_t* was = last.row(y) + written.x0;
        const std::uint8_t* is = now.row(y) + written.x0;
        if (std::memcmp(was, is, width) == 0) continue;
        // The memcmp found a difference, so both scans stop within the row: with x0 10 and
        // differences at columns 12 and 15, l is 2, r is 5.
        std::size_t l = 0, r = width - 1;
        while (was[l] == is[l]) ++l;
        while (was[r] == is[r]) --r;
        changed.add({written.x0 + static_cast<int>(l), y, written.x0 + static_cast<int>(r), y});
        std::memcpy(was + l, is + l, r - l + 1);
    }
    return changed;
}

}  // namespace

void FrameHistory::settled(const Screen& screen, const PixelRect& written, std::uint64_t changes) {
    PixelRect changed = PixelRect::whole();
    if (!last_) {
        last_ = std::make_unique<Frame>(screen.frame);
    } else {
        // Done even when the background changed, to keep the copy current for the next comparison.
        const PixelRect pixels = take_differences(*last_, screen.frame, written);
        if (screen.bkcolor == last_bkcolor_) changed = pixels;  // else every pixel of index 0 shows another colour
    }
    last_bkcolor_ = screen.bkcolor;
    if (generation_ != 0 && changed.empty() && changes == changes_) return;
    changes_ = changes;
    ++generation_;
    pixels_[generation_ % kKept] = changed;
}

PixelRect FrameHistory::changed_since(std::uint64_t generation) const {
    if (generation == generation_) return {};
    // At generation 200, frame 72 still joins the 128 rectangles 73 to 200; frame 71 gets the
    // whole screen.
    if (generation == 0 || generation > generation_ || generation_ - generation > kKept) return PixelRect::whole();
    PixelRect r;
    for (std::uint64_t g = generation + 1; g <= generation_; ++g) r.add(pixels_[g % kKept]);
    return r;
}

}  // namespace pc
