#include "platform/terminal/text_view.h"

#include <gtest/gtest.h>

#include "platform/core/cp437.h"

namespace pc::term {
namespace {

struct Rig {
    Graphics g;
    Console c{g};
    DrawingRecorder drawing;
    Rig() {
        g.listen(&drawing);
        g.reset();
    }
    FrameView view() const { return FrameView(g, c, &drawing); }
    Cell at(int row, int col) const {
        return compose_text_view(view())[static_cast<std::size_t>(row * kConsoleColumns + col)];
    }
    std::string row_text(int row, int from, int n) const {
        const CellGrid grid = compose_text_view(view());
        std::string out;
        for (int col = from; col < from + n; ++col)
            cp437::append_utf8(out, grid[static_cast<std::size_t>(row * kConsoleColumns + col)].ch);
        return out;
    }
};

TEST(TextView, FramesBecomeBoxLinesAndTextsSitAtTheNearestCell) {
    Rig r;
    r.g.setfillstyle(1, 5);
    r.g.setcolor(14);
    r.g.floodfill(90, 60, 5);  // a magenta screen
    r.g.rectangle(4, 4, 635, 475);
    r.g.rectangle(0, 0, 639, 479);
    r.g.setcolor(7);
    r.g.settextstyle(1, 0, 3);
    r.g.outtextxy(150, 95, "(R)icercare: ");
    EXPECT_EQ(r.row_text(0, 0, 3), "┌──");
    EXPECT_EQ(r.row_text(29, 77, 3), "──┘");
    EXPECT_EQ(r.row_text(10, 0, 1), "│");
    EXPECT_EQ(r.at(0, 0).fg, 14);
    EXPECT_EQ(r.at(0, 0).bg, 5);
    // (150, 95): column 19, row 6
    EXPECT_EQ(r.row_text(6, 19, 12), "(R)icercare:");
    EXPECT_EQ(r.at(6, 19).fg, 7);
}

TEST(TextView, ConsoleTextShowsOverTheDrawingInItsColours) {
    Rig r;
    r.g.setbkcolor(5);  // index 0 shows magenta
    r.g.outtextxy(0, 0, "XXXX");
    r.c.write("Nome Stazione:\x85");
    EXPECT_EQ(r.row_text(0, 0, 15), "Nome Stazione:à");
    EXPECT_EQ(r.at(0, 0).fg, 15);
    EXPECT_EQ(r.at(0, 0).bg, 5);
}

TEST(TextView, TextsGoWithTheirPixels) {
    Rig r;
    r.g.settextstyle(1, 0, 2);
    r.g.outtextxy(80, 160, "prima");
    r.g.outtextxy(80, 160, "dopo");  // drawn over: only the new one
    EXPECT_EQ(r.row_text(10, 10, 5), "dopo ");
    r.g.cleardevice();
    EXPECT_EQ(r.row_text(10, 10, 5), "     ");
    // wiped by a fill in another colour
    r.g.outtextxy(80, 160, "dopo");
    r.g.setfillstyle(1, 2);
    r.g.floodfill(0, 0, 9);
    r.g.setfillstyle(1, 3);
    r.g.floodfill(0, 0, 9);
    EXPECT_EQ(r.row_text(10, 10, 5), "     ");
    // moved up with the console's scroll
    r.g.cleardevice();
    r.g.outtextxy(80, 160, "su");
    for (int i = 0; i < kConsoleRows; ++i) r.c.put('\n');
    EXPECT_EQ(r.row_text(9, 10, 2), "su");
}

// Line ends at the bottom row hold the scroll back; what is drawn before
// the frame moves goes up with it, what is drawn after stays where it is
// drawn, as in the pixels.
TEST(TextView, DrawingAcrossAHeldScrollIsWhereThePixelsAre) {
    Rig r;
    r.g.settextstyle(1, 0, 2);
    r.g.outtextxy(80, 160, "su");                    // row 10
    r.c.write(std::string(kConsoleRows + 4, '\n'));  // 5 rows up, not yet in the frame
    r.g.setcolor(14);
    r.g.line(0, 200, 639, 200);     // row 12, drawn on the moved frame
    r.g.outtextxy(80, 320, "   ");  // blanks: no pixel, still a text
    r.g.outtextxy(80, 320, "giu");  // row 20
    EXPECT_EQ(r.row_text(5, 10, 2), "su");
    EXPECT_EQ(r.row_text(12, 0, 3), "───");
    EXPECT_EQ(r.at(12, 0).fg, 14);
    EXPECT_EQ(r.row_text(20, 10, 3), "giu");
    EXPECT_EQ(r.row_text(15, 10, 3), "   ");
}

TEST(TextView, OnlyChangedCellsAreSent) {
    Rig r;
    const CellGrid before = compose_text_view(r.view());
    EXPECT_EQ(cell_changes(&before, before, 80, 30), "");
    r.c.write("ab");
    const CellGrid after = compose_text_view(r.view());
    EXPECT_EQ(cell_changes(&before, after, 80, 30), "\x1b[1;1H\x1b[97;40mab");
    // a terminal smaller than the screen gets only what fits
    EXPECT_EQ(cell_changes(&before, after, 1, 1), "\x1b[1;1H\x1b[97;40ma");
    EXPECT_EQ(cell_changes(nullptr, after, 80, 30).size() > 80 * 30, true);
}

}  // namespace
}  // namespace pc::term
