// Browsing a card file page by page, and reading files laid out by hand.
#include <filesystem>

#include "cards/cards_test_support.h"

namespace cards_test {
namespace {

// The parameter is one row of the instance table, so each TEST_P below runs for the phone book and
// again for the SWL log.
class CardBrowse : public testing::TestWithParam<Instance> {};

TEST_P(CardBrowse, ShowsFiveCardsAPageEachPageClosedByAKeyAndABeep) {
    const Instance& in = GetParam();
    // The counts stand at the page edges: no card, one, a page exactly full, a second page partly
    // filled, and two full pages.
    for (const int cards : {0, 1, 5, 7, 10}) {
        SCOPED_TRACE(cards);
        Sandbox sb;
        std::string file;
        std::vector<std::string> names;
        for (int i = 1; i <= cards; ++i) {
            names.push_back("C" + std::to_string(i));
            file += card_line({names.back(), "a", "b", "c", "d"});
        }
        sb.write_file(in.data_file, file);
        // No empty page follows a full last page; an empty file gives one
        // empty page. A page more or less would leave the script out of step.
        const int pages = cards == 0 ? 1 : (cards + 4) / 5;
        // The first x closes the title page, then each page takes one more. Seven cards give (7 +
        // 4) / 5 = 2 pages, so the browse is sent "axxx" before the keys that leave.
        const auto r =
            sb.run(to_card_menu(in) + "a" + "x" + std::string(static_cast<std::size_t>(pages), 'x') + kLeaveCards);
        ASSERT_EQ(r.status, 0) << r.err;
        // The browse beeps once after each page's key, so the beeps count the pages, the empty one
        // included.
        EXPECT_EQ(beeps(r), pages);
        const auto hits = rows_starting(r, in.first_label);
        EXPECT_EQ(texts(hits), names);
        const int first_page = screen_with(r, in.first_label);
        // Five cards of five rows each follow one line end at the top of the page. The seventh
        // card has i = 6, so it stands on the second page (6 / 5 = 1) at row 1 + 5 * 1 = 6.
        for (std::size_t i = 0; i < hits.size(); ++i) {
            EXPECT_EQ(hits[i].screen, first_page + static_cast<int>(i / 5)) << names[i];
            EXPECT_EQ(hits[i].row, 1 + 5 * static_cast<int>(i % 5)) << names[i];
        }
    }
}

TEST_P(CardBrowse, ShowsACardOnFiveRowsAndCutsLongFieldsWithoutShiftingTheNext) {
    const Instance& in = GetParam();
    Sandbox sb;
    const std::string long1(50, 'n'), long2(40, 'p');
    // The data file holds code page 437, so the sample card is converted from UTF-8 first; the
    // long words are plain ASCII and need no conversion.
    sb.write_file(in.data_file,
                  karven_test::cp437(card_line(in.card)) + card_line({long1, long2, "tre", "quattro", "cinque"}));
    const auto r = sb.run(to_card_menu(in) + "a" + "x" + "x" + kLeaveCards);
    ASSERT_EQ(r.status, 0) << r.err;
    const int page = screen_with(r, in.first_label);
    ASSERT_GT(page, 0);
    EXPECT_EQ(rows_of(r, page, 1, 5), in.browse_rows);
    // The second card starts at row 6, right under the five rows of the first, so a field that
    // wrapped would move these rows.
    const auto second = rows_of(r, page, 6, 4);
    EXPECT_EQ(second[0], in.first_label + long1.substr(0, 39));
    // The closing bracket is part of the match: a thirtieth letter before it would make the search
    // fail.
    EXPECT_NE(second[1].find("( " + long2.substr(0, 29) + " )"), std::string::npos) << second[1];
    EXPECT_EQ(second[1].substr(second[1].size() - 3), "tre");
    EXPECT_NE(second[2].find("quattro"), std::string::npos);
    EXPECT_EQ(second[3].substr(second[3].size() - 6), "cinque");
}

TEST_P(CardBrowse, AHandSplitOrHandJoinedFileReadsLikeTheProgramsOwn) {
    const Instance& in = GetParam();
    const std::vector<std::vector<std::string>> cards = {
        {"Uno", "a1", "b1", "c1", "d1"}, {"Due", "a2", "b2", "c2", "d2"}, {"Tre", "a3", "b3", "c3", "d3"}};
    std::string written;
    for (const auto& c : cards) written += card_line(c);
    const std::string layouts[] = {
        written,
        "Uno a1 b1 c1 d1 Due a2 b2 c2 d2 Tre a3 b3 c3 d3",                                // joined on one line
        "\r\n  Uno\r\na1\tb1\r\n\r\nc1 d1 Due\na2\nb2 c2\n\n d2\tTre a3 b3 c3 d3\n\n  ",  // split
    };
    auto pages = [&](const std::string& file) {
        Sandbox sb;
        sb.write_file(in.data_file, file);
        // After the browse, "r" with an empty key finds all three cards, and each of them takes an
        // "xn" before the next is shown.
        const auto r = sb.run(to_card_menu(in) + "a" + "x" + "x" + "r\n" + "xnxnxn" + kLeaveCards);
        EXPECT_EQ(r.status, 0) << r.err;
        // The single beep belongs to the one browse page; the search adds none.
        EXPECT_EQ(beeps(r), 1);
        return r.screen_text(screen_with(r, in.first_label)) + r.screen_text(screen_with(r, "a3"));
    };
    const std::string expected = pages(layouts[0]);
    // The reference must reach the last word of the last card, or pages cut short in the same way
    // would compare equal.
    EXPECT_NE(expected.find("d3"), std::string::npos);
    for (const auto& file : layouts) EXPECT_EQ(pages(file), expected) << file;
}

INSTANTIATE_TEST_SUITE_P(Cards, CardBrowse, testing::ValuesIn(kInstances), instance_name);

TEST(CardBrowse, AFinalGroupOfFewerThanFiveWordsShowsItsWordsWithTheRestEmptyInBrowseAndSearch) {
    Sandbox sb;
    sb.write_file("telefon2", " Rossi 06 123 Roma nota \r\n Rx 07\r\n");
    // The key is typed as "rx" while the file has "Rx", so the search must also match across case.
    const auto r = sb.run(to_card_menu(kPhoneBook) + "a" + "x" + "x" + "r" + "rx\n" + "xn" + kLeaveCards);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> shown = {" Nome : Rx", " Prefisso: ( 07 ) tel.", " città:", " Note:"};
    EXPECT_EQ(rows_of(r, screen_with(r, " Nome : Rossi"), 6, 4), shown);
    // The browse page shows the same label, so the look for the found card starts at the search
    // prompt's screen.
    const int found = screen_with(r, " Nome : Rx", screen_with(r, " Nome?"));
    EXPECT_EQ(rows_of(r, found, 3, 3),
              (std::vector<std::string>{" Nome : Rx", " Prefisso: ( 07 ) Numero:", " Città:  Note:"}));
}

// Searching or browsing before any card was entered ends the program, and
// so does entering one when the file cannot be created.
TEST(CardFiles, ADataFileThatCannotBeOpenedEndsTheProgramWithTheMessageAndStatusOne) {
    for (const Instance& in : kInstances) {
        for (const std::string op : {"r", "a"}) {
            SCOPED_TRACE(in.name + std::string(" ") + op);
            Sandbox sb;
            // The browse opens the file only after its title page's key.
            const std::string title_key = op == "a" ? "x" : "";
            if (op == "a") {
                // Without the title page's key the run ends with status 3, not 1, which shows that
                // the open had not been tried yet.
                EXPECT_EQ(sb.run(to_card_menu(in) + op).status, 3);
            }
            const auto r = sb.run(to_card_menu(in) + op + title_key + kLeaveCards);
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.err.find("impossibilità di aprire il file"), std::string::npos) << r.err;
            EXPECT_FALSE(sb.exists(in.data_file));
        }
        // The entry ends the program too when the file cannot be created.
        Sandbox sb;
        // A directory under the data file's name makes the open for appending fail.
        std::filesystem::create_directory(sb.path(in.data_file));
        const auto r = sb.run(to_card_menu(in) + "i" + typed(in.card) + "s" + "x" + kLeaveCards);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("impossibilità di aprire il file"), std::string::npos) << r.err;
        // The entry opens its file before it prints the heading, so a failed open must leave no
        // screen with it.
        EXPECT_EQ(screen_with(r, "Introdurre i dati:"), 0);
    }
}

}  // namespace
}  // namespace cards_test
