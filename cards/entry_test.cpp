// Entering a card, end to end, in both card files.
#include <unistd.h>

#include "cards/cards_test_support.h"

namespace cards_test {
namespace {

class CardEntry : public testing::TestWithParam<Instance> {};

TEST_P(CardEntry, StoresTheCardAsOneNewLineAndShowsItWhereTheScreenSays) {
    const Instance& in = GetParam();
    Sandbox sb;
    const std::string earlier = " A B C D E \r\n";
    sb.write_file(in.data_file, earlier);
    const auto r = sb.run(to_card_menu(in) + "i" + typed(in.card) + "s" + "x" + kLeaveCards);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(sb.read_file(in.data_file), earlier + in.file_line);

    // The heading: labels on rows 1 to 5, the advice on 6 and 7, then the
    // prompts on rows 11 to 19 with the words under them.
    const int first = screen_with(r, "Introdurre i dati:");
    ASSERT_GT(first, 0);
    EXPECT_EQ(rows_of(r, first, 0, 11), in.heading_rows);
    const int stored = screen_with(r, " I dati immessi sono i seguenti:");
    ASSERT_GT(stored, 0);
    const auto rows = rows_of(r, stored, 0, 30);
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(rows[static_cast<std::size_t>(12 + 2 * k)], " " + in.card[static_cast<std::size_t>(k)]);
    EXPECT_EQ(rows[21], " Vuoi memorizzare i dati sopra digitati ? (s/n):");
    EXPECT_EQ(rows_of(r, stored, 24, 4), in.echo_rows);
}

TEST_P(CardEntry, OnlySOrCapitalSStoresAndDecliningLeavesAnEmptyFile) {
    const Instance& in = GetParam();
    struct Case {
        const char* answer;
        bool stores;
    };
    for (const Case c : {Case{"s", true}, Case{"S", true}, Case{"n", false}, Case{"\n", false}, Case{"{Up}", false}}) {
        SCOPED_TRACE(c.answer);
        Sandbox sb;
        // A declined card returns to the menu at once: no key is awaited.
        const std::string after = c.stores ? "x" : "";
        // {Up} gives 0 (no), then its scan code 'H', which opens the help.
        const std::string then = std::string(c.answer) == "{Up}" ? "x" : "";
        const auto r = sb.run(to_card_menu(in) + "i" + typed(in.card) + c.answer + after + then + kLeaveCards);
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_TRUE(sb.exists(in.data_file));
        EXPECT_EQ(sb.read_file(in.data_file), c.stores ? in.file_line : "");
        EXPECT_EQ(screen_with(r, "I dati immessi") > 0, c.stores);
    }
}

TEST_P(CardEntry, WordsFillTheFieldsWhateverTheLinesTheyAreTypedOn) {
    const Instance& in = GetParam();
    struct Case {
        const char* name;
        std::string keys;
        std::string line;
    };
    const std::string w39(39, 'n'), w44(44, 'b');
    const Case cases[] = {
        // Two words after the first prompt: the second prompt does not wait.
        {"two on a line", "uno due\ntre\nquattro\ncinque\n", " uno due tre quattro cinque \r\n"},
        // Enter on an empty line does not skip a field.
        {"empty lines", "\n\nuno\n\ndue\ntre\nquattro\ncinque\n", " uno due tre quattro cinque \r\n"},
        // Longer words are stored cut to 39 and 44 and never spill over.
        {"long words", w39 + "XYZ\n" + w44 + "QQQQ\ntre\nquattro\ncinque\n",
         " " + w39 + " " + w44 + " tre quattro cinque \r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox sb;
        const auto r = sb.run(to_card_menu(in) + "i" + c.keys + "sx" + kLeaveCards);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(sb.read_file(in.data_file), c.line);
    }
}

TEST_P(CardEntry, WordsAfterTheFifthAreNeverTakenAsTheSearchKey) {
    const Instance& in = GetParam();
    Sandbox sb;
    // "sei sette" stay pending after the card; the search's own Enter (an
    // empty key) must show the stored card.
    const auto r =
        sb.run(to_card_menu(in) + "i" + "uno due tre quattro cinque sei sette\n" + "sx" + "r\n" + "xn" + kLeaveCards);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(sb.read_file(in.data_file), " uno due tre quattro cinque \r\n");
    EXPECT_EQ(texts(rows_starting(r, in.first_label)), std::vector<std::string>{"uno"});
}

TEST_P(CardEntry, AFailedWriteIsReportedAndNotShownAsStored) {
    const Instance& in = GetParam();
    Sandbox sb;
    ASSERT_EQ(::symlink("/dev/full", sb.path(in.data_file).c_str()), 0);
    // The report waits for one key (x), then the menu is back.
    const auto r = sb.run(to_card_menu(in) + "i" + typed(in.card) + "s" + "x" + kLeaveCards);
    ASSERT_EQ(r.status, 0) << r.err;
    const int report = screen_with(r, "ERRORE: impossibile scrivere sul disco");
    ASSERT_GT(report, 0);
    EXPECT_EQ(rows_of(r, report, 22, 1),
              std::vector<std::string>{" ERRORE: impossibile scrivere sul disco, i dati NON sono stati memorizzati."});
    EXPECT_EQ(screen_with(r, "I dati immessi"), 0);
}

INSTANTIATE_TEST_SUITE_P(Cards, CardEntry, testing::ValuesIn(kInstances), instance_name);

}  // namespace
}  // namespace cards_test
