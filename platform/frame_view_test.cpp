// The frames the machine numbers and what it says each changed, which the
// window and the terminal send again instead of comparing copies.
#include "platform/frame_view.h"

#include <gtest/gtest.h>

namespace pc {
namespace {

TEST(FrameHistory, SaysWhatChangedSinceEachFrame) {
    FrameHistory h;
    Screen s;
    EXPECT_EQ(h.generation(), 0u);
    h.settled(s, {}, 0);  // the first frame: all of it is new
    EXPECT_EQ(h.generation(), 1u);
    EXPECT_EQ(h.changed_since(0), PixelRect::whole());
    EXPECT_EQ(h.changed_since(1), PixelRect{});

    // Written but as it was: the same frame.
    h.settled(s, PixelRect::whole(), 0);
    EXPECT_EQ(h.generation(), 1u);
    // Only what differs within what was written counts.
    s.frame.at(10, 20) = 3;
    s.frame.at(30, 25) = 3;
    s.frame.at(600, 400) = 3;  // not said written: not looked at
    h.settled(s, {0, 0, 100, 100}, 0);
    EXPECT_EQ(h.generation(), 2u);
    EXPECT_EQ(h.changed_since(1), PixelRect({10, 20, 30, 25}));
    // Changed and changed back: nothing since the frame before, but since
    // an older one, what each frame changed.
    s.frame.at(10, 20) = 0;
    h.settled(s, {10, 20, 10, 20}, 0);
    EXPECT_EQ(h.changed_since(2), PixelRect({10, 20, 10, 20}));
    s.frame.at(10, 20) = 3;
    h.settled(s, {10, 20, 10, 20}, 0);
    EXPECT_EQ(h.generation(), 4u);
    EXPECT_EQ(h.changed_since(3), PixelRect({10, 20, 10, 20}));
    EXPECT_EQ(h.changed_since(2), PixelRect({10, 20, 10, 20}));
    EXPECT_EQ(h.changed_since(1), PixelRect({10, 20, 30, 25}));
    // Another count, no pixel: a new frame that changed none.
    h.settled(s, {}, 1);
    EXPECT_EQ(h.generation(), 5u);
    EXPECT_EQ(h.changed_since(4), PixelRect{});
    // Another background colour: every pixel of index 0 shows another one.
    s.bkcolor = 5;
    h.settled(s, {}, 1);
    EXPECT_EQ(h.changed_since(5), PixelRect::whole());
    // Unknown and too old frames: all of it.
    EXPECT_EQ(h.changed_since(h.generation() + 1), PixelRect::whole());
    const std::uint64_t old = h.generation();
    for (std::uint64_t i = 0; i <= FrameHistory::kKept; ++i) h.settled(s, {}, 2 + i);
    EXPECT_EQ(h.changed_since(old), PixelRect::whole());
    EXPECT_EQ(h.changed_since(old + 1), PixelRect{});
}

}  // namespace
}  // namespace pc
