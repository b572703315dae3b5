#include "platform/terminal/viewport.h"

#include <gtest/gtest.h>

#include "platform/platform_test_support.h"
#include "platform/terminal/cell_writer.h"
#include "platform/terminal/text_view.h"

namespace pc::term {
namespace {

using Span = Focus::Span;

TEST(Viewport, PlacesTheScreenInTerminalsOfEverySize) {
    const struct {
        int columns, rows;
        Focus focus;
        int top, left;
    } cases[] = {
        {80, 30, {}, 0, 0},
        {100, 34, {}, -2, -10},  // centred
        {200, 60, {}, -15, -60},
        {81, 31, {}, 0, 0},
        {80, 24, {}, 0, 0},
        // the cursor below the view: it is on the last row
        {80, 24, {std::nullopt, std::nullopt, Span{26, 26, 0, 0}}, 3, 0},
        {80, 24, {std::nullopt, std::nullopt, Span{29, 29, 10, 10}}, 6, 0},
        // a drawn question at the bottom, with the texts above it
        {80, 24, {Span{11, 28, 1, 50}, Span{11, 11, 6, 30}, std::nullopt}, 5, 0},
        // the texts do not fit: from their top, with the last drawn
        {80, 23, {Span{4, 28, 5, 70}, Span{22, 22, 5, 24}, std::nullopt}, 4, 0},
        // the cursor wins over the drawn texts
        {80, 24, {Span{2, 2, 10, 20}, Span{2, 2, 10, 20}, Span{27, 27, 0, 0}}, 4, 0},
        // columns: the cursor at the right
        {40, 30, {std::nullopt, std::nullopt, Span{5, 5, 60, 60}}, 0, 21},
        {40, 30, {std::nullopt, std::nullopt, Span{5, 5, 0, 0}}, 0, 0},
        {1, 1, {std::nullopt, std::nullopt, Span{29, 29, 79, 79}}, 29, 79},
    };
    for (const auto& c : cases) {
        const View v = place_view(c.columns, c.rows, c.focus);
        EXPECT_EQ(v.top, c.top) << c.columns << "x" << c.rows;
        EXPECT_EQ(v.left, c.left) << c.columns << "x" << c.rows;
        EXPECT_EQ(v.rows, c.rows);
        EXPECT_EQ(v.columns, c.columns);
    }
}

TEST(Viewport, ATerminalWithoutASizeTakesTheEnvironmentsOr80x30) {
    EXPECT_EQ(usable_size(100, 40, "60", "20").columns, 100);
    const TerminalCells env = usable_size(0, 0, "132", "43");
    EXPECT_EQ(env.columns, 132);
    EXPECT_EQ(env.rows, 43);
    for (const char* bad : {"", "0", "-5", "12x", "99999"}) {
        const TerminalCells c = usable_size(0, 0, bad, nullptr);
        EXPECT_EQ(c.columns, 80) << bad;
        EXPECT_EQ(c.rows, 30) << bad;
    }
}

// Through a view, terminal cells are placed where the view puts them.
TEST(Viewport, CellsGoWhereTheViewPutsThem) {
    TestMachine t(true);
    t.m.console().write(std::string(27, '\n') + "Vuoi?");
    const FrameView frame = t.m.frame_view();
    const CellGrid cells = compose_text_view(frame);
    const Focus f = focus_of(frame);
    ASSERT_TRUE(f.cursor);
    EXPECT_EQ(f.cursor->top, 27);
    const View v = place_view(80, 24, f);
    EXPECT_EQ(v.top, 4);
    CellGrid before = cells;
    before[static_cast<std::size_t>(27 * 80 + 1)].ch = U'x';
    // screen row 27 is terminal row 24 (from 1)
    EXPECT_EQ(cell_changes(&before, cells, v, CellWriter{}), "\x1b[24;2H\x1b[97;40mu");
    View centred = place_view(100, 34, {});
    EXPECT_EQ(cell_changes(&before, cells, centred, CellWriter{}), "\x1b[30;12H\x1b[97;40mu");
}

// A card file's archive page: five cards of five lines under an empty row,
// each followed by an empty line, the cursor under the last. It fits 24
// rows whole, the cursor's empty row left out; a question asked on the row
// under its line keeps the cursor's row in view, where the answer is typed.
TEST(Viewport, APageEndedByAnEmptyLineShowsWholeWhereItFits) {
    TestMachine t;
    Console& c = t.m.console();
    std::string page = "\n";
    for (int card = 1; card <= 5; ++card)
        page += " Nome : N" + std::to_string(card) + "\n Prefisso: ( 06 ) tel. 1 \n citt\x85:  Roma \n Note: x\n\n";
    c.write(page);
    ASSERT_EQ(c.row(), 26);
    const Focus f = focus_of(t.m.frame_view());
    ASSERT_TRUE(f.cursor);
    EXPECT_EQ(f.cursor->top, 24);
    EXPECT_EQ(place_view(80, 24, f).top, 1);
    EXPECT_EQ(place_view(80, 25, f).top, 0);
    EXPECT_EQ(place_view(80, 20, f).top, 5);

    c.write(" Vuoi?\n");
    const Focus asked = focus_of(t.m.frame_view());
    ASSERT_TRUE(asked.cursor);
    EXPECT_EQ(asked.cursor->top, 27);
    EXPECT_EQ(place_view(80, 24, asked).top, 4);
}

// An 8-bit terminal: its own bytes for what its set has, line drawing in
// the alternate character set, ASCII or '?' for the rest.
TEST(Viewport, CharactersInTheTerminalsCodeset) {
    const CellWriter latin1(Codeset::named("ISO-8859-1"), "``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~", "\x0e",
                            "\x0f");
    const CellWriter no_acs(Codeset::named("ISO-8859-1"), "", "", "");
    const CellWriter cp437(Codeset::named("CP437"), "", "", "");
    auto shown = [](const CellWriter& w, std::u32string_view text) {
        std::string out;
        bool acs = false;
        for (const char32_t ch : text) w.glyph(out, ch, acs);
        w.end(out, acs);
        return out;
    };
    EXPECT_EQ(shown(latin1, U"Città"), "Citt\xe0");
    EXPECT_EQ(shown(latin1, U"┌──┐a"),
              "\x0elqqk\x0f"
              "a");
    EXPECT_EQ(shown(latin1, U"▒€"),
              "\x0e"
              "a\x0f?");
    EXPECT_EQ(shown(no_acs, U"┌─┤║"), "+-+|");
    EXPECT_EQ(shown(cp437, U"┌à"), "\xda\x85");
    EXPECT_EQ(shown(CellWriter{}, U"┌à"), "┌à");
}

}  // namespace
}  // namespace pc::term
