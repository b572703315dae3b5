// The card files' title screens and menus, from the main menu.
#include "cards/cards_test_support.h"
#include "platform/headless/png_io.h"

namespace cards_test {
namespace {

bool same(pc::Rgb a, pc::Rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

// Whether two screens differ anywhere inside the rectangle.
bool differ_inside(const pc::RgbImage& a, const pc::RgbImage& b, int l, int t, int r, int btm) {
    for (int y = t; y <= btm; ++y)
        for (int x = l; x <= r; ++x)
            if (!same(a.at(x, y), b.at(x, y))) return true;
    return false;
}

class CardMenu : public testing::TestWithParam<Instance> {};

TEST_P(CardMenu, UpperCaseAndScanCodesChooseAndOtherKeysRedrawTheMenu) {
    const Instance& in = GetParam();
    Sandbox sb;
    sb.write_file(in.data_file, karven_test::cp437(card_line(in.card)));
    const std::string keys = to_card_menu(in) + "t9x\n{Esc}" +   // ignored: the menu again
                             "{Up}x" + "Hx" +                    // 0 then 72 (H): help; H: help
                             "{F7}xx" + "Axx" +                  // 0 then 65 (A): browse; A: browse
                             "{Ins}\nxn" + "R\nxn" +             // 0 then 82 (R): search; R: search
                             "{PgUp}" + typed(in.card) + "sx" +  // 0 then 73 (I): entry
                             "I" + typed(in.card) + "sx" + "U" + karven_test::kQuit;
    const auto r = sb.run(keys);
    ASSERT_EQ(r.status, 0) << r.err;
    // Title, main menu, card title, then the card menu taking t, 9, x,
    // Enter, Esc and the 0 of Up, each time drawn again: the help comes 11th.
    EXPECT_EQ(screen_with(r, "<Che cosa"), 11);
    for (int n = 4; n < 11; ++n) EXPECT_EQ(r.screen_text(n), std::string(30, '\n')) << n;
    EXPECT_GT(screen_with(r, "<Che cosa", 12), 0);
    EXPECT_EQ(beeps(r), 2);
    EXPECT_EQ(rows_starting(r, in.first_label).size(), 4u);  // two browses, two searches
    const std::string line = karven_test::cp437(card_line(in.card));
    EXPECT_EQ(sb.read_file(in.data_file), line + line + line);
}

TEST_P(CardMenu, UReturnsToTheMainMenuAndTheTitleScreenComesWithEveryEntryAndNoTune) {
    const Instance& in = GetParam();
    Sandbox sb;
    const auto r = sb.run(to_card_menu(in) + "u" + in.menu_key + "x" + "u" + karven_test::kQuit);
    ASSERT_EQ(r.status, 0) << r.err;
    // title, main menu, card title, card menu, main menu, card title, card
    // menu, main menu, then the farewell.
    const auto first = pc::read_png(r.screen_png(3));
    const auto again = pc::read_png(r.screen_png(6));
    ASSERT_TRUE(first && again);
    EXPECT_FALSE(differ_inside(*first, *again, 0, 0, 639, 479));
    EXPECT_TRUE(same(first->at(15, 50), pc::kEgaPalette[4]));   // the corner logo's box
    EXPECT_TRUE(same(first->at(90, 320), pc::kEgaPalette[4]));  // the large panel
    // Only the start tune (8 steps) and the closing tune (7) sound.
    EXPECT_EQ(r.speaker.size(), 15u);
}

INSTANTIATE_TEST_SUITE_P(Cards, CardMenu, testing::ValuesIn(kInstances), instance_name);

TEST(CardMenu, TheInstancesDifferOnlyInTheirLettersAndCredits) {
    Sandbox sb;
    const auto phone = sb.run(to_card_menu(kPhoneBook));
    const auto title_phone = pc::read_png(phone.screen_png(3)), menu_phone = pc::read_png(phone.screen_png(4));
    const auto swl = sb.run(to_card_menu(kSwlLog));
    const auto title_swl = pc::read_png(swl.screen_png(3)), menu_swl = pc::read_png(swl.screen_png(4));
    ASSERT_TRUE(title_phone && menu_phone && title_swl && menu_swl);
    // Title: the same corner logo (K A R - V E N) and prompt; other large
    // letters and caption.
    EXPECT_FALSE(differ_inside(*title_phone, *title_swl, 0, 0, 78, 479));
    EXPECT_FALSE(differ_inside(*title_phone, *title_swl, 0, 334, 639, 440));
    EXPECT_TRUE(differ_inside(*title_phone, *title_swl, 84, 24, 318, 328));
    EXPECT_TRUE(differ_inside(*title_phone, *title_swl, 300, 445, 635, 475));
    // Menu: the same but for the credit at the bottom.
    EXPECT_FALSE(differ_inside(*menu_phone, *menu_swl, 0, 0, 639, 440));
    EXPECT_TRUE(differ_inside(*menu_phone, *menu_swl, 300, 445, 635, 475));
}

}  // namespace
}  // namespace cards_test
