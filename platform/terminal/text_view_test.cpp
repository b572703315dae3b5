#include "platform/terminal/text_view.h"

#include <gtest/gtest.h>

#include "core/cp437.h"
#include "platform/pc.h"
#include "platform/platform_test_support.h"

namespace pc::term {
namespace {

// The screens' drawing through pc.h, the console's text straight in.
struct Rig : TestMachine {
    Rig() : TestMachine(true) {}
    Console& c = m.console();
    FrameView view() { return m.frame_view(); }
    Cell at(int row, int col) {
        return compose_text_view(view())[static_cast<std::size_t>(row * kConsoleColumns + col)];
    }
    std::string row_text(int row, int from, int n) {
        const CellGrid grid = compose_text_view(view());
        std::string out;
        for (int col = from; col < from + n; ++col)
            core::cp437::append_utf8(out, grid[static_cast<std::size_t>(row * kConsoleColumns + col)].ch);
        return out;
    }
};

TEST(TextView, FramesBecomeBoxLinesAndTextsSitAtTheNearestCell) {
    Rig r;
    pc::setfillstyle(1, 5);
    pc::setcolor(14);
    pc::floodfill(90, 60, 5);  // a magenta screen
    pc::rectangle(4, 4, 635, 475);
    pc::rectangle(0, 0, 639, 479);
    pc::setcolor(7);
    pc::settextstyle(1, 0, 3);
    pc::outtextxy(150, 95, "(R)icercare: ");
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
    pc::setbkcolor(5);  // index 0 shows magenta
    pc::outtextxy(0, 0, "XXXX");
    r.c.write("Nome Stazione:\x85");
    EXPECT_EQ(r.row_text(0, 0, 15), "Nome Stazione:à");
    EXPECT_EQ(r.at(0, 0).fg, 15);
    EXPECT_EQ(r.at(0, 0).bg, 5);
}

TEST(TextView, TextsGoWithTheirPixels) {
    Rig r;
    pc::settextstyle(1, 0, 2);
    pc::outtextxy(80, 160, "prima");
    pc::outtextxy(80, 160, "dopo");  // drawn over: only the new one
    EXPECT_EQ(r.row_text(10, 10, 5), "dopo ");
    pc::cleardevice();
    EXPECT_EQ(r.row_text(10, 10, 5), "     ");
    // wiped by a fill in another colour
    pc::outtextxy(80, 160, "dopo");
    pc::setfillstyle(1, 2);
    pc::floodfill(0, 0, 9);
    pc::setfillstyle(1, 3);
    pc::floodfill(0, 0, 9);
    EXPECT_EQ(r.row_text(10, 10, 5), "     ");
    // moved up with the console's scroll
    pc::cleardevice();
    pc::outtextxy(80, 160, "su");
    for (int i = 0; i < kConsoleRows; ++i) r.c.put('\n');
    EXPECT_EQ(r.row_text(9, 10, 2), "su");
}

// Line ends at the bottom row hold the scroll back; what is drawn before
// the frame moves goes up with it, what is drawn after stays where it is
// drawn, as in the pixels.
TEST(TextView, DrawingAcrossAHeldScrollIsWhereThePixelsAre) {
    Rig r;
    pc::settextstyle(1, 0, 2);
    pc::outtextxy(80, 160, "su");                    // row 10
    r.c.write(std::string(kConsoleRows + 4, '\n'));  // 5 rows up, not yet in the frame
    pc::setcolor(14);
    pc::line(0, 200, 639, 200);     // row 12, drawn on the moved frame
    pc::outtextxy(80, 320, "   ");  // blanks: no pixel, still a text
    pc::outtextxy(80, 320, "giu");  // row 20
    EXPECT_EQ(r.row_text(5, 10, 2), "su");
    EXPECT_EQ(r.row_text(12, 0, 3), "───");
    EXPECT_EQ(r.at(12, 0).fg, 14);
    EXPECT_EQ(r.row_text(20, 10, 3), "giu");
    EXPECT_EQ(r.row_text(15, 10, 3), "   ");
}

// A frame that scrolled up under the console's blanks (a field cleared as
// the cursor passes) has no line there in the picture.
TEST(TextView, ConsoleBlanksWrittenOverALineWipeIt) {
    Rig r;
    pc::setcolor(14);
    pc::line(0, 470, 639, 470);  // row 29
    r.c.write(std::string(kConsoleRows - 1, '\n'));
    r.c.write("Nome Stazione:  ");
    EXPECT_EQ(r.row_text(29, 0, 18), "Nome Stazione:  ──");
    r.c.put('\n');  // all goes up a row
    EXPECT_EQ(r.row_text(28, 0, 18), "Nome Stazione:  ──");
    // a line drawn again after the console's text shows over it
    pc::line(0, 454, 639, 454);
    EXPECT_EQ(r.row_text(28, 14, 3), "───");
}

// Cells of drawing without text show their pixels as quadrant blocks in
// their two colours; texts three rows tall do too, in place of their
// letters one a cell.
TEST(TextView, DrawingWithoutTextShowsItsPixelsAsBlocks) {
    Rig r;
    pc::setcolor(14);
    pc::putpixel(1, 1, 14);    // top-left quarter of cell (0, 0)
    pc::putpixel(13, 12, 12);  // bottom-right quarter of cell (0, 1)
    pc::circle(320, 240, 40);  // rows 12 to 17
    EXPECT_EQ(r.row_text(0, 0, 3), "▘▗ ");
    EXPECT_EQ(r.at(0, 0).fg, 14);
    EXPECT_EQ(r.at(0, 0).bg, 0);
    EXPECT_EQ(r.at(0, 1).fg, 12);
    EXPECT_EQ(r.row_text(12, 37, 6), "▄▄▄▄▄▄");  // the circle's top
    EXPECT_EQ(r.row_text(14, 35, 1), "▌");       // its left side, on the left of its cell
    EXPECT_EQ(r.at(14, 35).fg, 14);
    // a large text: its pixels, no letters
    pc::settextstyle(1, 0, 8);
    pc::outtextxy(100, 300, "K");
    std::string big;
    for (int row = 18; row < 26; ++row) big += r.row_text(row, 10, 12) + "\n";
    EXPECT_EQ(big.find('K'), std::string::npos) << big;
    EXPECT_NE(big.find("█▌▜▖"), std::string::npos) << big;  // the K
    // where the console wrote, or a small text or a line lies, no blocks
    pc::settextstyle(1, 0, 1);
    pc::outtextxy(160, 0, "ab");
    r.c.write(std::string(28, '\n') + "x ");
    pc::putpixel(3, 28 * 16 + 2, 14);
    pc::putpixel(11, 28 * 16 + 2, 14);
    EXPECT_EQ(r.row_text(0, 20, 2), "ab");
    EXPECT_EQ(r.row_text(28, 0, 2), "x ");
}

// In an 8-bit set the blocks are the set's own where it has them (the
// code page), else ASCII shading by how much they fill.
TEST(TextView, BlocksWithoutTheCharactersAreShading) {
    const CellWriter latin1(Codeset::named("ISO-8859-1"), "", "", "");
    const CellWriter cp437(Codeset::named("CP437"), "", "", "");
    std::string l, c;
    bool acs = false;
    for (const char32_t ch : {U'▘', U'▀', U'▛', U'█'}) {
        latin1.glyph(l, ch, acs);
        cp437.glyph(c, ch, acs);
    }
    EXPECT_EQ(l, ".:%#");
    EXPECT_EQ(c, ".\xdf%\xdb");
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
