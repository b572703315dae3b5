// Searching a card file by the start of field 1, and printing a card found.
#include "cards/cards_test_support.h"

namespace cards_test {
namespace {

// A file of cards whose other fields are all "x".
std::string cards_named(const std::vector<std::string>& names) {
    std::string file;
    for (const auto& n : names) file += card_line({n, "x", "x", "x", "x"});
    return file;
}

struct SearchCase {
    const char* name;
    const Instance* in;
    std::string file;
    std::string key;                 // as scripted: "{{" types "{"
    std::vector<std::string> found;  // field 1 of the cards shown, in order
};

TEST(CardSearch, ShowsTheCardsWhoseFirstFieldBeginsWithTheKey) {
    const std::string a39(39, 'a');
    const SearchCase cases[] = {
        {"letters fold, in file order",
         &kPhoneBook,
         cards_named({"Rosa", "Bianchi", "ROBERTO", "rOcco", "Ra", "ro", "R", "Oro"}),
         "ro",
         {"Rosa", "ROBERTO", "rOcco", "ro"}},
        {"digits are characters",
         &kSwlLog,
         cards_named({"95", "9.5", "19", "8", "9", "9.55"}),
         "9",
         {"95", "9.5", "9", "9.55"}},
        {"9.5 is not 95", &kSwlLog, cards_named({"95", "9.5", "19", "9.55"}), "9.5", {"9.5", "9.55"}},
        {"only a-z and A-Z fold", &kPhoneBook, cards_named({"èric", "Éric", "[x", "{x", "@x", "`x"}), "è", {"èric"}},
        {"brackets are not letters", &kPhoneBook, cards_named({"[x", "{x", "@x", "`x"}), "{{", {"{x"}},
        {"an empty key matches all", &kPhoneBook, cards_named({"Rosa", "Bianchi", "x"}), "", {"Rosa", "Bianchi", "x"}},
        {"a blank never matches", &kPhoneBook, cards_named({"Ro", "Rosa"}), "Ro ", {}},
        {"a blank inside never matches", &kSwlLog, cards_named({"9", "95"}), "9 5", {}},
        {"no match, no message", &kPhoneBook, cards_named({"Rosa"}), "Bi", {}},
        {"an empty file", &kSwlLog, "", "", {}},
        {"a file of blank lines", &kSwlLog, "\r\n  \r\n", "", {}},
        {"a longer key is cut to 39",
         &kPhoneBook,
         cards_named({a39, a39.substr(1), a39 + "aaaaaaaaaaaa"}),
         a39 + "aaaaaa",
         {a39, a39}},
        {"hand-joined and hand-split",
         &kPhoneBook,
         "Ro 06 1 Roma n Bi 02\n2\n\nMilano\n x\n  Rx 1 2 3 4",
         "r",
         {"Ro", "Rx"}},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox sb;
        sb.write_file(c.in->data_file, karven_test::cp437(c.file));
        std::string answers;
        for (std::size_t i = 0; i < c.found.size(); ++i) answers += "xn";  // a key, then no printing
        const auto r = sb.run(to_card_menu(*c.in) + "r" + c.key + "\n" + answers + kLeaveCards);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(texts(rows_starting(r, c.in->first_label)), c.found);
        EXPECT_EQ(r.printer, "");
    }
}

std::string printed_page(const std::string& body) {
    return "\xC9" + std::string(52, '\xCD') + "\xBB\n" + body + "\xC8" + std::string(52, '\xCD') + "\xBC\f";
}

class CardSearchAndPrint : public testing::TestWithParam<Instance> {};

TEST_P(CardSearchAndPrint, ShowsEachCardWhereTheScreenSaysAndPrintsItWhenAsked) {
    const Instance& in = GetParam();
    Sandbox sb;
    const std::string line = karven_test::cp437(card_line(in.card));
    sb.write_file(in.data_file, line + line + line);
    // Card 1: printed with S; card 2: not printed; card 3: printed with s.
    // A printing takes a key after the printer message and one after it.
    const auto r =
        sb.run(to_card_menu(in) + "r" + in.card[0] + "\n" + "x" + "Sxx" + "x" + "n" + "x" + "sxx" + kLeaveCards);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.printer, printed_page(in.print_body) + printed_page(in.print_body));

    const auto hits = rows_starting(r, in.first_label);
    ASSERT_EQ(hits.size(), 3u);
    // The prompt on row 1, the key typed on row 2, the first card from row 3;
    // after a printed card the next stands on row 10, after one not printed
    // on row 9.
    const auto first = rows_of(r, hits[0].screen, 1, 6);
    EXPECT_EQ(first[1], " " + in.card[0]);
    EXPECT_EQ(std::vector<std::string>(first.begin() + 2, first.end()), in.search_rows);
    EXPECT_EQ(rows_of(r, hits[1].screen, 10, 4), in.search_rows);
    EXPECT_EQ(rows_of(r, hits[2].screen, 9, 4), in.search_rows);

    const int asked = screen_with(r, "Please turn off");
    ASSERT_GT(asked, 0);
    EXPECT_EQ(rows_of(r, asked, 8, 2),
              (std::vector<std::string>{" Vuoi stampare il dato  ? (s/n):",
                                        " Please turn off your printer. Press any key to continue"}));
}

TEST_P(CardSearchAndPrint, PromptStandsOnRowOne) {
    const Instance& in = GetParam();
    Sandbox sb;
    sb.write_file(in.data_file, "");
    const auto r = sb.run(to_card_menu(in) + "r");
    EXPECT_EQ(r.status, 3);  // waiting for the key to be typed
    const std::string prompt = in.menu_key == "t" ? " Nome?" : " Frequenza ? . . . .";
    EXPECT_EQ(rows_of(r, r.screen_count(), 0, 3), (std::vector<std::string>{"", prompt, ""}));
}

INSTANTIATE_TEST_SUITE_P(Cards, CardSearchAndPrint, testing::ValuesIn(kInstances), instance_name);

}  // namespace
}  // namespace cards_test
