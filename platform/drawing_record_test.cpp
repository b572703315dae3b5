// What the recorder keeps of the drawing and the console, as a text view
// reads it: records in the frame's coordinates, and whether console text
// came over a record or the record over the text.
#include "platform/drawing_record.h"

#include <gtest/gtest.h>

#include "platform/pc.h"
#include "platform/platform_test_support.h"

namespace pc {
namespace {

struct Rig : TestMachine {
    Rig() : TestMachine(true) {}
    Console& c = m.console();
    const DrawingRecorder& seen() { return *m.frame_view().drawing(); }
};

TEST(DrawingRecorder, TellsConsoleTextOverADrawingFromADrawingOverText) {
    Rig r;
    r.c.write("\n\n\n\n\n     testo");         // row 5, columns 5-9: before the line
    pc::line(0, 5 * 16 + 8, 639, 5 * 16 + 8);  // across row 5
    r.c.write("\n\n\n\n\n\n\n\n\n\nsopra");    // row 15, columns 0-4: after the line
    pc::line(0, 15 * 16 + 8, 639, 15 * 16 + 8);
    r.c.write("\r+");  // (15, 0) once more, after the second line too
    ASSERT_EQ(r.seen().lines().size(), 2u);
    const DrawnLine first = r.seen().lines()[0], second = r.seen().lines()[1];
    EXPECT_LT(first.order, second.order);
    EXPECT_FALSE(r.seen().over_record(5, 5, first.order));    // text first, the line over it
    EXPECT_TRUE(r.seen().over_record(15, 1, first.order));    // text after the first line
    EXPECT_FALSE(r.seen().over_record(15, 1, second.order));  // but before the second
    EXPECT_TRUE(r.seen().over_record(15, 0, second.order));   // the '+' after both
    EXPECT_EQ(r.seen().cell_place(20, 3), 0u);                // never written
}

// Scrolled off the bottom row, the console's cells and the records move up
// together, however long the scrolls were held back; a clear forgets both.
TEST(DrawingRecorder, CellsAndRecordsScrollTogetherAndAClearForgetsThem) {
    Rig r;
    pc::line(0, 29 * 16 + 8, 639, 29 * 16 + 8);   // across the bottom row
    r.c.write(std::string(29, '\n') + "ultima");  // on the bottom row, after the line
    r.c.write("\n\n\n");                          // three rows up, held back
    const DrawingRecorder& seen = r.seen();
    ASSERT_EQ(seen.lines().size(), 1u);
    EXPECT_EQ(seen.lines()[0].y1, 26 * 16 + 8);
    EXPECT_TRUE(seen.over_record(26, 0, seen.lines()[0].order));
    EXPECT_EQ(seen.cell_place(29, 0), 0u);
    pc::cleardevice();
    EXPECT_TRUE(r.seen().lines().empty());
    EXPECT_EQ(r.seen().cell_place(26, 0), 0u);
}

}  // namespace
}  // namespace pc
