// The stroked font measured on the screens' own texts and positions: each
// text is drawn alone on a fresh screen and its ink found pixel by pixel.
#include "platform/stroke_font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/cp437.h"
#include "platform/graphics.h"

namespace {

// Both corners belong to the box, so a single pixel has left == right and a height of 1. The
// default, left 0 and right -1, stands for no ink, and its height comes out as 0.
struct Box {
    int left = 0, top = 0, right = -1, bottom = -1;  // inclusive; right < left when there is no ink
    bool empty() const { return right < left; }
    int height() const { return bottom - top + 1; }
    // An empty box is inside nothing, so a text that draws no ink fails the checks built on this.
    // Lying on the outer box's edge still counts as inside.
    bool inside(const Box& outer) const {
        return !empty() && left >= outer.left && right <= outer.right && top >= outer.top && bottom <= outer.bottom;
    }
    // Since edges are inclusive, two boxes that share one column or row of pixels intersect, while
    // boxes side by side (right 20, left 21) do not.
    bool intersects(const Box& o) const {
        return !empty() && !o.empty() && left <= o.right && o.left <= right && top <= o.bottom && o.top <= bottom;
    }
};

std::ostream& operator<<(std::ostream& os, const Box& b) {
    return os << "(" << b.left << "," << b.top << ")-(" << b.right << "," << b.bottom << ")";
}

// One text drawn alone: its ink pixels and their bounding box.
struct Ink {
    // One flag for each screen pixel, row by row. The size is fixed, so the flags of two drawings
    // can be compared index by index.
    std::vector<bool> on = std::vector<bool>(pc::kScreenWidth * pc::kScreenHeight);
    Box box;
    // x and y must lie on the screen: an x of -1 would read the end of the row above.
    bool at(int x, int y) const { return on[static_cast<std::size_t>(y * pc::kScreenWidth + x)]; }
};

// Takes every pixel that is not colour 0 as ink, so the screen must be blank before the text and
// the text must not be drawn in colour 0.
Ink measure(const pc::Graphics& g) {
    Ink ink;
    // Starts inside out, beyond the screen on each side, so that the first ink pixel sets all four
    // edges through min and max.
    ink.box = Box{pc::kScreenWidth, pc::kScreenHeight, -1, -1};
    for (int y = 0; y < pc::kScreenHeight; ++y)
        for (int x = 0; x < pc::kScreenWidth; ++x)
            if (g.frame().at(x, y) != 0) {
                ink.on[static_cast<std::size_t>(y * pc::kScreenWidth + x)] = true;
                ink.box.left = std::min(ink.box.left, x);
                ink.box.right = std::max(ink.box.right, x);
                ink.box.top = std::min(ink.box.top, y);
                ink.box.bottom = std::max(ink.box.bottom, y);
            }
    // Only a screen without ink leaves right at -1, as x starts at 0. The box then goes back to
    // the default empty one, so no screen-sized left and top remain in it.
    if (ink.box.right < 0) ink.box = Box{};
    return ink;
}

// `text` is UTF-8, as the screens write it.
Ink draw(int size, int x, int y, const std::string& text, int colour = 15) {
    // A new screen for each call keeps the ink of one text out of the measure of the next, which
    // lets tests compare drawings made at the same place.
    auto g = std::make_unique<pc::Graphics>();
    g->reset();
    g->setcolor(colour);
    pc::stroke_text(*g, x, y, size, core::cp437::from_utf8(text));
    return measure(*g);
}

// Stricter than a box test where shapes interlock: the boxes of two letters may overlap while
// their ink never meets.
bool share_a_pixel(const Ink& a, const Ink& b) {
    for (std::size_t i = 0; i < a.on.size(); ++i)
        if (a.on[i] && b.on[i]) return true;
    return false;
}

struct Placed {
    int x, y;
    std::string text;
};

// At size 3 the text box is (32 * 10 + 8) / 16 + 1 = 21 pixels high, so the row at y 70 ends by 90
// and the next starts at 95. A larger scale for size 3, or taller glyphs, uses up this gap first.
TEST(StrokeFontLayout, MainMenuRowsStayApartAndOnScreen) {
    const char* const texts[] = {"(I)ntrodurre: ",
                                 "(R)icercare: ",
                                 "(U)scire: ",
                                 "(H)elp: ",
                                 "Ricercare mediante la (D)ata: ",
                                 "(A)rchivio generale o 'Log3': ",
                                 "(M)orvix (utilità):",
                                 "Nom-(T)av (rubrica telef.):",
                                 "(C)W......:",
                                 "(F)andoria:"};
    std::vector<Box> rows;
    for (int i = 0; i < 10; ++i) {
        const Ink ink = draw(3, 150, 70 + 25 * i, texts[i]);
        // An empty box has right -1 and would pass the right edge check below.
        ASSERT_FALSE(ink.box.empty()) << texts[i];
        EXPECT_LT(ink.box.right, 635) << texts[i] << " " << ink.box;
        EXPECT_GE(ink.box.left, 150) << texts[i] << " " << ink.box;
        rows.push_back(ink.box);
    }
    // Not touching: at least one blank pixel row between one row's ink and
    // the next's.
    for (std::size_t i = 0; i + 1 < rows.size(); ++i)
        EXPECT_LT(rows[i].bottom + 1, rows[i + 1].top)
            << texts[i] << " " << rows[i] << " / " << texts[i + 1] << " " << rows[i + 1];
}

// Each set spells seven letters over the same seven places. A place may start above the panel: y
// 20 is over its top at 24, but capitals begin at font unit 4, which is (4 * 46 + 8) / 16 = 12
// pixels lower at size 8, on row 32.
TEST(StrokeFontLayout, TitleLettersFillTheRedPanelWithoutOverlapping) {
    const Placed positions[] = {{100, 20, ""}, {100, 90, ""},  {100, 160, ""}, {175, 90, ""},
                                {250, 90, ""}, {250, 160, ""}, {250, 230, ""}};
    const char* const sets[][7] = {
        {"K", "A", "R", "-", "V", "E", "N"}, {"N", "O", "M", "-", "T", "A", "V"}, {"O", "N", "D", "-", "R", "I", "X"}};
    const Box panel{84, 24, 318, 328};
    for (const auto& set : sets) {
        std::vector<Box> boxes;
        for (int i = 0; i < 7; ++i) {
            const Ink ink = draw(8, positions[i].x, positions[i].y, set[i]);
            EXPECT_TRUE(ink.box.inside(panel))
                << set[i] << " at " << positions[i].x << "," << positions[i].y << ": " << ink.box;
            boxes.push_back(ink.box);
        }
        // Compares all pairs, not just neighbours in the list, because the places run down, across
        // and down again. Whole boxes must stay apart here, which is stricter than ink not
        // meeting.
        for (std::size_t i = 0; i < boxes.size(); ++i)
            for (std::size_t j = i + 1; j < boxes.size(); ++j)
                EXPECT_FALSE(boxes[i].intersects(boxes[j]))
                    << set[i] << " " << boxes[i] << " / " << set[j] << " " << boxes[j];
    }
}

// The text starts at x 390 and the box ends at 551, so the ink has 162 columns at most. At size 6
// it is no more than 49 rows high, from 238 to 286, well above the box's bottom.
TEST(StrokeFontLayout, FarewellTextLiesInsideTheSavedBox) {
    const Ink ink = draw(6, 390, 238, "CIAO !");
    EXPECT_TRUE(ink.box.inside(Box{249, 236, 551, 303})) << ink.box;
}

// The letters stand 20 rows apart in each column. At size 2 a capital covers rows 2 to 14 below
// its y, so the K at 10 ends on 24 and the A at 30 starts on 32.
TEST(StrokeFontLayout, CornerLogoStaysInsideItsRedBox) {
    const Placed letters[] = {{20, 10, "K"}, {20, 30, "A"}, {20, 50, "R"}, {32, 30, "-"},
                              {45, 30, "V"}, {45, 50, "E"}, {45, 70, "N"}};
    std::vector<Ink> inks;
    for (const Placed& p : letters) {
        inks.push_back(draw(2, p.x, p.y, p.text));
        EXPECT_TRUE(inks.back().box.inside(Box{17, 9, 64, 94})) << p.text << " " << inks.back().box;
    }
    for (std::size_t i = 0; i < inks.size(); ++i)
        for (std::size_t j = i + 1; j < inks.size(); ++j) {
            EXPECT_FALSE(share_a_pixel(inks[i], inks[j])) << letters[i].text << " / " << letters[j].text;
            // Neighbours' boxes may just meet, by two pixels at most.
            const Box& a = inks[i].box;
            const Box& b = inks[j].box;
            // Columns the two boxes have in common: 10 to 20 and 19 to 30 give 20 - 19 + 1 = 2.
            // Boxes that just touch give 0 and boxes further apart a negative number, so those
            // pass as well.
            const int across = std::min(a.right, b.right) - std::max(a.left, b.left) + 1;
            const int down = std::min(a.bottom, b.bottom) - std::max(a.top, b.top) + 1;
            // One direction within two pixels is enough: boxes side by side may share all their
            // rows, and boxes above each other all their columns.
            EXPECT_TRUE(across <= 2 || down <= 2)
                << letters[i].text << " " << a << " / " << letters[j].text << " " << b;
        }
}

TEST(StrokeFontLayout, ScreenTextsStayOnScreen) {
    // The place and size of one text, with the last column and row its ink may reach.
    struct Case {
        int size, x, y;
        const char* text;
        int max_right, max_bottom;
    };
    const Case cases[] = {
        {2, 15, 440, "Premere un tasto per visualizzare i dati...", 635, 475},
        {2, 300, 445, "(LOG di stazione. By Veko)", 635, 475},
        {2, 20, 390, "              Premi un tasto........", 635, 475},
        {1, 30, 400, "Premere un tasto per andare al menu' principale.....", 635, 475},
        {1, 40, 350, "introdurre scelta...", 635, 475},
        {3, 100, 445, "('LOG'di stazione computerizzato. By Veko)", 635, 479},
        {3, 300, 445, "(Rubrica Telefonica. By Veko)", 635, 479},
        {3, 300, 445, "(LOG per 'SWL'. By Veko)", 635, 479},
        {4, 80, 50, "* Morvix2 *   (Menù): ", 635, 475},
        {5, 50, 170, "'Archivio Generale o Log3' ", 635, 475},
        {5, 50, 170, "'Archivio Generale ' ", 635, 475},
        {5, 50, 170, "< Fandoria > ", 635, 475},
    };
    for (const Case& c : cases) {
        const Ink ink = draw(c.size, c.x, c.y, c.text);
        ASSERT_FALSE(ink.box.empty()) << c.text;
        EXPECT_GE(ink.box.left, c.x) << c.text;
        EXPECT_GE(ink.box.top, c.y) << c.text;
        EXPECT_LE(ink.box.right, c.max_right) << c.text << " " << ink.box;
        EXPECT_LE(ink.box.bottom, c.max_bottom) << c.text << " " << ink.box;
        // Ink must end before the width the text reports, so that whatever is placed at x plus
        // that width does not run into it. Blanks at the end of a text add to the width but not to
        // the ink.
        EXPECT_LT(ink.box.right, c.x + pc::stroke_text_width(c.size, core::cp437::from_utf8(c.text))) << c.text;
    }
}

// At size 1 a capital runs from row (4 * 7 + 8) / 16 = 2 to row (25 * 7 + 8) / 16 = 11, ten
// pixels, one more than is asked for.
TEST(StrokeFontLayout, SmallestSizeIsLargeEnoughToRead) {
    const Ink capital = draw(1, 30, 400, "H");
    const Ink small = draw(1, 30, 400, "x");
    EXPECT_GE(capital.box.height(), 9) << capital.box;
    EXPECT_GE(small.box.height(), 6) << small.box;
}

// Both ends of the box carry ink, which is why stroke_text_height() adds one: at size 5, with one
// pixel per unit, units 0 to 32 cover 33 rows, here 20 to 52. The g between the parentheses must
// not reach beyond them.
TEST(StrokeFont, BoxTopIsTheTopOfTheParenthesesAtEverySize) {
    for (int size = 1; size <= 10; ++size) {
        const Ink ink = draw(size, 10, 20, "(g)");
        EXPECT_EQ(ink.box.top, 20) << "size " << size;
        EXPECT_EQ(ink.box.height(), pc::stroke_text_height(size)) << "size " << size;
        // Capitals stand below the top of the parentheses, on a baseline
        // above the bottom of the descenders.
        const Ink capital = draw(size, 10, 20, "H");
        EXPECT_GT(capital.box.top, 20) << "size " << size;
        EXPECT_LT(capital.box.bottom, ink.box.bottom) << "size " << size;
    }
}

// Growth must be strict even where two scales are close: from size 2 to 3 (9 and 10 sixteenths)
// the H grows only from 13 to 14 rows. Equal scales for two sizes would fail here.
TEST(StrokeFont, LettersGrowWithSize) {
    int last_height = 0, last_width = 0;
    for (int size = 1; size <= 10; ++size) {
        const Ink ink = draw(size, 0, 0, "H");
        const int width = pc::stroke_text_width(size, "MENU");
        EXPECT_GT(ink.box.height(), last_height) << "size " << size;
        EXPECT_GT(width, last_width) << "size " << size;
        last_height = ink.box.height();
        last_width = width;
    }
}

// At size 5 the descender of the g would reach row 460 + 32 = 492. Glyphs not wholly on the screen
// go through put_pixel() one pixel at a time, while the others are written straight to the frame.
TEST(StrokeFont, DrawsInTheCurrentColourThroughTheClippedPixelWrite) {
    const Ink ink = draw(5, 600, 460, "Wg", 14);
    ASSERT_FALSE(ink.box.empty());
    EXPECT_EQ(ink.box.right, pc::kScreenWidth - 1);  // cut by the right edge
    EXPECT_EQ(ink.box.bottom, pc::kScreenHeight - 1);
    // Drawn once more because Ink records where the ink is but not its colour.
    auto g = std::make_unique<pc::Graphics>();
    g->reset();
    g->setcolor(14);
    pc::stroke_text(*g, 600, 460, 5, "Wg");
    for (int y = 0; y < pc::kScreenHeight; ++y)
        for (int x = 0; x < pc::kScreenWidth; ++x) {
            // Anything but background or the current colour would mean that a pixel was written
            // with a wrong value.
            const int p = g->frame().at(x, y);
            ASSERT_TRUE(p == 0 || p == 14) << x << "," << y;
        }
    // Far off the screen: nothing drawn, nothing broken.
    EXPECT_TRUE(draw(10, -2000, 5000, "KAR-VEN").box.empty());
}

TEST(StrokeFont, UnknownCodesDrawNothingAndAdvanceLikeABlank) {
    for (const char code : {'\x01', '\x1F', '\x7F', '\xB0', '\xFF'}) {
        const std::string unknown{code};
        EXPECT_TRUE(draw(4, 100, 100, unknown).box.empty()) << int(static_cast<unsigned char>(code));
        EXPECT_EQ(pc::stroke_text_width(4, unknown), pc::stroke_text_width(4, " "));
        auto g = std::make_unique<pc::Graphics>();
        g->reset();
        // The raw code goes straight to stroke_text(), since draw() would read the string as
        // UTF-8. The X behind it shows that the pen moved as far as for a blank.
        pc::stroke_text(*g, 100, 100, 4, unknown + "X");
        const Ink after_unknown = measure(*g);
        const Ink after_blank = draw(4, 100, 100, " X");
        // Compares where the ink is, not its colour, as draw() sets a colour and the screen above
        // keeps the one it has after reset().
        EXPECT_EQ(after_unknown.on, after_blank.on);
    }
}

// Each accented letter is its base letter with an accent above (below for
// the cedilla), inside the text box; the i's lose their dot.
TEST(StrokeFont, AccentedLettersAreTheirBaseLetterWithAnAccent) {
    struct Case {
        const char* accented;
        const char* base;
        enum { Above, Below } where;
    };
    const Case cases[] = {
        {"à", "a", Case::Above}, {"è", "e", Case::Above}, {"é", "e", Case::Above}, {"ò", "o", Case::Above},
        {"ù", "u", Case::Above}, {"É", "E", Case::Above}, {"â", "a", Case::Above}, {"ä", "a", Case::Above},
        {"å", "a", Case::Above}, {"ê", "e", Case::Above}, {"ë", "e", Case::Above}, {"ô", "o", Case::Above},
        {"ö", "o", Case::Above}, {"û", "u", Case::Above}, {"ü", "u", Case::Above}, {"ÿ", "y", Case::Above},
        {"á", "a", Case::Above}, {"ó", "o", Case::Above}, {"ú", "u", Case::Above}, {"ñ", "n", Case::Above},
        {"Ä", "A", Case::Above}, {"Å", "A", Case::Above}, {"Ö", "O", Case::Above}, {"Ü", "U", Case::Above},
        {"Ñ", "N", Case::Above}, {"ç", "c", Case::Below}, {"Ç", "C", Case::Below},
    };
    for (const Case& c : cases) {
        // The letter must become exactly one code; otherwise the drawing compared below would not
        // be that of a single glyph.
        ASSERT_EQ(core::cp437::from_utf8(c.accented).size(), 1u) << c.accented;
        const Ink accented = draw(6, 50, 50, c.accented);
        const Ink base = draw(6, 50, 50, c.base);
        // Both letters are drawn at the same place and size, so an index means the same pixel. The
        // accented one may have more ink, but none of the base letter's may be missing.
        for (std::size_t i = 0; i < base.on.size(); ++i)
            if (base.on[i]) {
                ASSERT_TRUE(accented.on[i]) << c.accented << " lacks a pixel of " << c.base;
            }
        // An equal advance means that an accent never shifts the rest of a line.
        EXPECT_EQ(pc::stroke_text_width(6, core::cp437::from_utf8(c.accented)), pc::stroke_text_width(6, c.base));
        EXPECT_GE(accented.box.top, 50) << c.accented;
        EXPECT_LT(accented.box.bottom, 50 + pc::stroke_text_height(6)) << c.accented;
        // The accent must extend the box on its own side and leave the opposite edge where the
        // base letter has it.
        if (c.where == Case::Above) {
            EXPECT_LT(accented.box.top, base.box.top) << c.accented;
            EXPECT_EQ(accented.box.bottom, base.box.bottom) << c.accented;
        } else {
            EXPECT_GT(accented.box.bottom, base.box.bottom) << c.accented;
            EXPECT_EQ(accented.box.top, base.box.top) << c.accented;
        }
    }
    // ì í î ï: the stem of the i, and the accent where its dot was.
    const Ink dotted = draw(6, 50, 50, "i");
    // The i's own box starts at its dot, so the n serves to find the row where the stem begins.
    const int x_height_top = draw(6, 50, 50, "n").box.top;
    for (const char* i_accent : {"ì", "í", "î", "ï"}) {
        const Ink ink = draw(6, 50, 50, i_accent);
        EXPECT_EQ(ink.box.bottom, dotted.box.bottom) << i_accent;
        EXPECT_LE(ink.box.top, dotted.box.top) << i_accent;
        EXPECT_NE(ink.on, dotted.on) << i_accent;
        // From one row above the stem down to the baseline the letters must match the plain i
        // exactly; a difference is allowed only higher up, where the dot or accent is.
        for (int y = x_height_top - 1; y <= dotted.box.bottom; ++y)
            for (int x = 0; x < pc::kScreenWidth; ++x)
                ASSERT_EQ(ink.at(x, y), dotted.at(x, y)) << i_accent << " row " << y;
    }
}

}  // namespace

// The strokes as lines (the icon's drawing) are the ones the text draws:
// each point lands on ink, and all ink lies on the lines between them.
TEST(StrokeFont, StrokesAreTheLinesTheTextDraws) {
    const int x = 10, y = 20;
    // The text must fit because the points are looked up with Ink::at(), and clipped strokes would
    // have no ink to find.
    const std::string text = "KA-è)";  // fits the screen at size 10
    for (const int size : {1, 2, 3, 8, 10}) {
        const Ink ink = draw(size, x, y, text);
        const auto strokes = pc::stroke_text_strokes(size, core::cp437::from_utf8(text));
        // Without strokes the loop over their points would check nothing and pass.
        ASSERT_FALSE(strokes.empty());
        // Rounds as the drawing does: unit 4 at size 1 is 28 / 16 = 1.75, which becomes 2 here and
        // (28 + 8) / 16 = 2 in the integer form. Halves go up in both.
        auto plotted = [&](const pc::StrokePoint& p) {
            return ink.at(x + static_cast<int>(std::floor(p.x + 0.5)), y + static_cast<int>(std::floor(p.y + 0.5)));
        };
        for (const auto& stroke : strokes)
            for (const pc::StrokePoint& p : stroke) {
                EXPECT_TRUE(plotted(p)) << "size " << size << " at " << p.x << "," << p.y;
            }
        // From an ink pixel to the nearest stroke: the rounding of its ends
        // (half a pixel each way, 0.71) and the line's own (half a pixel).
        auto distance = [&](double px, double py) {
            double best = 1e9;
            for (const auto& stroke : strokes)
                for (std::size_t i = 0; i < stroke.size(); ++i) {
                    // The last point is paired with itself, so a stroke of one point, a dot, is
                    // measured too. In longer strokes this adds only an end that the line before
                    // already has.
                    const pc::StrokePoint a = stroke[i], b = stroke[i + 1 < stroke.size() ? i + 1 : i];
                    const double dx = b.x - a.x, dy = b.y - a.y, len = dx * dx + dy * dy;
                    // How far along the line the nearest point lies, held between its ends: from
                    // (0,0) to (4,0), a pixel at (6,0) gives 24 / 16 = 1.5, cut to 1, and so a
                    // distance of 2. A length of zero must not be divided by.
                    const double t = len > 0 ? std::clamp(((px - a.x) * dx + (py - a.y) * dy) / len, 0.0, 1.0) : 0;
                    best = std::min(best, std::hypot(px - a.x - t * dx, py - a.y - t * dy));
                }
            return best;
        };
        for (int py = ink.box.top; py <= ink.box.bottom; ++py)
            for (int px = ink.box.left; px <= ink.box.right; ++px)
                if (ink.at(px, py)) {
                    // Strokes are relative to the text's corner, so x and y are taken off first.
                    EXPECT_LE(distance(px - x, py - y), 1.21) << "size " << size << " at " << px << "," << py;
                }
    }
}
