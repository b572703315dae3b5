// The general archive (a) end to end: pages of five, and log3 as a text
// editor may leave it.
#include <gtest/gtest.h>

#include "log/log_test_support.h"

namespace {

using karven_test::kToMenu;
using karven_test::Sandbox;
using log_test::record_line;

// Opens the archive, turns `pages` pages; the script ends at the main menu.
// Screens: title, menu, the archive's title page, the pages, then the menu
// (its wait and the exit).
struct Browse {
    karven_test::Run run;
    std::vector<std::string> pages;  // each page's console text
};

// The keys are "a" for the archive, one "x" to leave its title page and one "x" for each page.
// Pages are taken from the screens really shown, not from the `pages` argument, so a page too many
// or too few shows up in the result: with one page there are six screens, and only screen 4 is
// kept.
Browse browse(const Sandbox& sb, int pages) {
    Browse b{sb.run(kToMenu + "a" + "x" + std::string(static_cast<std::size_t>(pages), 'x')), {}};
    for (int n = 4; n <= b.run.screen_count() - 2; ++n) b.pages.push_back(b.run.screen_text(n));
    return b;
}

// Only the name differs between records, so the names on a page tell which records it holds and in
// what order. Zero records give an empty text, which still makes an existing, empty log3.
std::string numbered_log(int records) {
    std::string log;
    for (int i = 1; i <= records; ++i)
        log += record_line("Q" + std::to_string(i) + " 21/12/91 10:40 7.050000 SSB 59 Roma prova");
    return log;
}

TEST(LogArchive, PagesOfFiveWithNoEmptyPageAfterAFullLastOne) {
    struct Case {
        int records;
        std::vector<std::vector<std::string>> pages;
    };
    // 5 and 10 fill their last page exactly, which is where a late end-of-file check would add an
    // empty page; 7 leaves two records for a second page.
    const Case cases[] = {
        {0, {{}}},  // an empty log: one page with the frame alone
        {1, {{"Q1"}}},
        {5, {{"Q1", "Q2", "Q3", "Q4", "Q5"}}},
        {7, {{"Q1", "Q2", "Q3", "Q4", "Q5"}, {"Q6", "Q7"}}},
        {10, {{"Q1", "Q2", "Q3", "Q4", "Q5"}, {"Q6", "Q7", "Q8", "Q9", "Q10"}}},
    };
    for (const Case& c : cases) {
        Sandbox sb;
        sb.write_file("log3", numbered_log(c.records));
        const auto b = browse(sb, static_cast<int>(c.pages.size()));
        // Status 3 is how a run ends when its script runs out at the main menu; a log that could
        // not be opened would give 1.
        EXPECT_EQ(b.run.status, 3) << c.records << b.run.err;
        // This has to stop the test on a mismatch, because the loop below indexes b.pages by the
        // expected count.
        ASSERT_EQ(b.pages.size(), c.pages.size()) << c.records;
        for (std::size_t p = 0; p < c.pages.size(); ++p)
            EXPECT_EQ(log_test::names_on(b.pages[p]), c.pages[p]) << c.records << " page " << p + 1;
        // Every page, the last one too, waits for a key and beeps.
        EXPECT_EQ(log_test::beeps(b.run), static_cast<int>(c.pages.size())) << c.records;
        // Browsing only reads: log3 must come back byte for byte as it was written.
        EXPECT_EQ(sb.read_file("log3"), numbered_log(c.records));
    }
}

TEST(LogArchive, RecordIsShownWithItsWavelength) {
    Sandbox sb;
    sb.write_file("log3", record_line("ALFA 21/12/91 10:40 7.050000 SSB 59 Città prova"));
    const auto b = browse(sb, 1);
    ASSERT_EQ(b.pages.size(), 1u);
    auto shown = log_test::rows(b.pages[0]);
    // Only the first record's rows and the blank ones around them are compared. The first row is
    // empty because arc() prints a line end before the records.
    shown.resize(7);
    const std::vector<std::string> expected = {
        "",
        " Nome Stazione: ALFA",
        " Data QSO: ( 21/12/91 ) Ora 10:40",
        " Frequenza: 7.050000 in metri (42.553192) Modo: SSB Rapporto R/S: 59",
        " Country/Città: Città Note: prova",
        "",
        "",
    };
    EXPECT_EQ(shown, expected);
}

TEST(LogArchive, WavelengthIsTheSinglePrecisionQuotientOrNoneForZero) {
    Sandbox sb;
    // Five records, so that all of them fit on one page. 300 / 7.05 is 42.5531915, which single
    // precision shows as 42.553192 where double would give 42.553191; 3.5 likewise ends in 87, not
    // 86. Both zeros give no wavelength, and the minus sign of the second stays in the frequency.
    sb.write_file("log3", record_line("A d t 7.050000 m r c n") + record_line("B d t 3.500000 m r c n") +
                              record_line("C d t 0.500000 m r c n") + record_line("D d t 0.000000 m r c n") +
                              record_line("E d t -0.000000 m r c n"));
    const auto b = browse(sb, 1);
    ASSERT_EQ(b.pages.size(), 1u);
    for (const char* shown :
         {"7.050000 in metri (42.553192)", "3.500000 in metri (85.714287)", "0.500000 in metri (600.000000)",
          "0.000000 in metri (n.d.)", "-0.000000 in metri (n.d.)"})
        EXPECT_NE(b.pages[0].find(" Frequenza: " + std::string(shown) + " Modo: m"), std::string::npos) << shown;
}

TEST(LogArchive, HandEditedLayoutsReadTheSameRecords) {
    const std::string a = "ALFA 21/12/91 10:40 7.050000 SSB 59 Roma prova";
    const std::string b = "BRAVO 22/12/91 11:00 14.200000 CW 599 Milano nota";
    const std::string c = "CHARLIE 23/12/91 12:00 3.500000 AM 57 Napoli x";
    // Each search starts again from the front, so `sep` must not contain a blank or the loop would
    // never end.
    auto split = [](std::string s, const char* sep) {
        for (std::size_t at; (at = s.find(' ')) != std::string::npos;) s.replace(at, 1, sep);
        return s;
    };
    const std::string layouts[] = {
        a + "\n" + b + "\n" + c + "\n",                                  // LF only, no empty lines
        "\n\n\n " + a + " \r\n\r\n\r\n\r\n" + b + "\r\n" + c,            // extra blank lines, no final line end
        a + " " + b + " " + c,                                           // joined on one line
        split(a, "\n") + "\n" + split(b, "\t") + "\r\n\t" + c + "\n\n",  // split over lines, tabs
    };
    Sandbox standard;
    standard.write_file("log3", record_line(a) + record_line(b) + record_line(c));
    const auto expected = browse(standard, 1);
    // The reference page is checked by name first; otherwise the comparisons below could pass with
    // every layout wrong in the same way.
    ASSERT_EQ(log_test::names_on(expected.pages.at(0)), (std::vector<std::string>{"ALFA", "BRAVO", "CHARLIE"}));
    for (const std::string& layout : layouts) {
        Sandbox sb;
        sb.write_file("log3", layout);
        const auto got = browse(sb, 1);
        EXPECT_EQ(got.pages, expected.pages) << layout;
        EXPECT_EQ(log_test::beeps(got.run), 1) << layout;
    }
}

// A bad frequency word is used up by the frequency, so BRAVO keeps CW as its mode; at the entry
// prompts the same kind of word would answer the mode instead. DELTA has only a name and a date,
// yet it counts as a record and its six absent fields show as "?".
TEST(LogArchive, DamagedRecordsShowWhatTheyHaveAndTheSearchesAgree) {
    Sandbox sb;
    // The second record's frequency is not a number; the file ends inside
    // the fourth.
    sb.write_file("log3", record_line("ALFA 21/12/91 10:40 7.050000 SSB 59 Roma prova") +
                              record_line("BRAVO 22/12/91 11:00 sette CW 599 Milano nota") +
                              record_line("CHARLIE 23/12/91 12:00 3.500000 AM 57 Napoli x") + "\r\n DELTA 24/12/91");
    const auto b = browse(sb, 1);
    ASSERT_EQ(b.pages.size(), 1u);
    EXPECT_EQ(log_test::names_on(b.pages[0]), (std::vector<std::string>{"ALFA", "BRAVO", "CHARLIE", "DELTA"}));
    const std::string bravo =
        " Nome Stazione: BRAVO\n Data QSO: ( 22/12/91 ) Ora 11:00\n"
        " Frequenza: ? in metri (n.d.) Modo: CW Rapporto R/S: 599\n Country/Città: Milano Note: nota\n";
    const std::string delta =
        " Nome Stazione: DELTA\n Data QSO: ( 24/12/91 ) Ora ?\n"
        " Frequenza: ? in metri (n.d.) Modo: ? Rapporto R/S: ?\n Country/Città: ? Note: ?\n";
    EXPECT_NE(b.pages[0].find(bravo), std::string::npos) << b.pages[0];
    EXPECT_NE(b.pages[0].find(delta), std::string::npos) << b.pages[0];

    // The date search shows the damaged records the same way.
    const auto r = sb.run(kToMenu + "d" + "22/12/91\n" + "x");
    EXPECT_EQ(log_test::beeps(r), 1);
    EXPECT_NE(log_test::screen_before_menu(r).find(bravo), std::string::npos);
    // A record cut off right after its date can still be found by that date.
    const auto d = sb.run(kToMenu + "d" + "24/12/91\n" + "x");
    EXPECT_EQ(log_test::beeps(d), 1);
    EXPECT_NE(log_test::screen_before_menu(d).find(delta), std::string::npos);
}

TEST(LogArchive, LongWordsInTheFileAreShownCutAndKeepTheLaterFieldsInPlace) {
    Sandbox sb;
    // The name is cut from 50 to 39 characters and the date from 40 to 29. The rest of each word
    // must be dropped: if the 11 spare N's stayed in the stream they would be read as the date,
    // and every later field would move by one.
    sb.write_file("log3",
                  record_line(std::string(50, 'N') + " " + std::string(40, 'D') + " 10:40 7.050000 SSB 59 Roma prova"));
    const auto b = browse(sb, 1);
    ASSERT_EQ(b.pages.size(), 1u);
    EXPECT_EQ(log_test::names_on(b.pages[0]), std::vector<std::string>{std::string(39, 'N')});
    EXPECT_NE(b.pages[0].find("( " + std::string(29, 'D') +
                              " ) Ora 10:40\n Frequenza: 7.050000 in metri (42.553192) Modo: SSB"),
              std::string::npos)
        << b.pages[0];
}

// No log3 is written here. The archive opens the file only after the key on its title page, so
// that page is still shown, and the message must reach both standard error and the last screen.
TEST(LogArchive, MissingLogEndsTheProgramAfterTheTitlePage) {
    Sandbox sb;
    const auto r = sb.run(kToMenu + "a" + "x");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("impossibilità di aprire il file"), std::string::npos);
    EXPECT_NE(r.last_screen_text().find("impossibilità di aprire il file"), std::string::npos);
    EXPECT_EQ(r.screen_count(), 4);  // title, menu, the archive's title page, the exit
}

}  // namespace
