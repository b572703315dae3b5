// The QSL report after a stored QSO: the printer's bytes and the screen copy.
#include <gtest/gtest.h>

#include "log/log_test_support.h"

namespace {

using karven_test::cp437;
using karven_test::kToMenu;
using karven_test::Sandbox;
using log_test::kAlfa;
using log_test::typed;

// The starting clock for the runs in this file; waits in the key script move it on, so {wait 5000}
// leads to 10:40:05.
const std::vector<std::string> kClock = {"--clock", "1991-12-01 10:40:00"};

// The card for ALFA on 7.05 MHz printed at 10:40:05: control bytes, the
// heading, control bytes, the frame in code page 437 with LF line ends,
// the form feed.
const std::string kAlfaCard = std::string("\x1b\x0e\x1b\x45\x1b\x34") + " \"QSL\"   ........by veko \n" +
                              "\x1b\x35\x14" +
                              cp437(
                                  "╔════════════════════════════════════════════════════╗\n"
                                  "║Sun Dec 01 10:40:05 1991\n"
                                  "║░░░░░░░QSO REPORT░░  \n"
                                  "║\n"
                                  "║\n"
                                  "║ Nome Stazione: ALFA  \n"
                                  "║\n"
                                  "║ Data Qso: ( 21/12/91 ) Ora: 10:40 \n"
                                  "║ Frequenza: 7.050000  in metri 42.553192 \n"
                                  "║ Modo: SSB Rapporto R/S: 59\n"
                                  "║ Country/Città: Roma \n"
                                  "║ Note: prova  \n"
                                  "╚════════════════════════════════════════════════════╝\f");

// Checks the accepted path whole: the exact printer bytes, then the question, the pause message
// and the card as they stand on one screen.
TEST(LogQsl, PrintedCardIsExactlyTheReportAndTheScreenShowsTheSameSecond) {
    Sandbox sb;
    // Yes at 5 s; the printer pause lasts 10 s more: the time is the one
    // read when the user said yes, on paper and on screen.
    const auto r = sb.run(kToMenu + "i" + typed(kAlfa) + "s" + "{wait 5000}s" + "{wait 10000}x" + "x", kClock);
    EXPECT_EQ(r.status, 3) << r.err;
    // A byte-for-byte comparison, so blanks before the line ends count here, unlike on the screen.
    EXPECT_EQ(r.printer, kAlfaCard);

    // The console text drops blanks at the end of a row, so these lines lack the ones that
    // show_card prints there. The three empty rows come from the four line ends after the frame.
    const std::vector<std::string> card = {
        " Vuoi stampare il dato sotto forma di QSL ? (s/n):",
        " Please turn off your printer. Press any key to continue",
        "   \"QSL\"   ........by veko",
        "  ╔════════════════════════════════════════════════════╗",
        "  ║Sun Dec 01 10:40:05 1991",
        "  ║       QSO REPORT",
        "  ║",
        "  ║",
        "  ║ Nome Stazione: ALFA",
        "  ║",
        "  ║ Data Qso: ( 21/12/91 ) Ora: 10:40",
        "  ║ Frequenza: 7.050000  in metri 42.553192",
        "  ║ Modo: SSB Rapporto R/S: 59",
        "  ║ Country/Città: Roma",
        "  ║  Note: prova",
        "  ╚════════════════════════════════════════════════════╝",
        "",
        "",
        "",
        "  Premi un tasto.........",
    };
    // The last screen before the menu is the finished card, still waiting for its key.
    auto shown = log_test::rows(log_test::screen_before_menu(r));
    // Fatal on purpose: with fewer rows the iterators below would run past the end of the vector.
    ASSERT_GE(shown.size(), 8 + card.size());
    // print_qsl prints eight line ends before the question, so the text starts at index 8.
    EXPECT_EQ(std::vector<std::string>(shown.begin() + 8, shown.begin() + 8 + card.size()), card);
}

TEST(LogQsl, AnyKeyButSDeclinesAndNothingIsPrinted) {
    // An explicit no, Escape and Enter each get a fresh sandbox, so no log or printer output
    // carries over.
    for (const std::string key : {"n", "{Esc}", "\n"}) {
        Sandbox sb;
        // The script ends with the answer: a refusal shows no pause and no card, so no further
        // keys are needed.
        const auto r = sb.run(kToMenu + "i" + typed(kAlfa) + "s" + key, kClock);
        EXPECT_EQ(r.status, 3) << key << r.err;
        EXPECT_EQ(r.printer, "") << key;
        // An empty printer alone would not prove that the pause message was skipped too.
        EXPECT_EQ(r.all_screen_text().find("Please turn off"), std::string::npos) << key;
    }
}

// The first S stores the entry and the second accepts the card; the two x keys then pass the
// printer pause and the finished card.
TEST(LogQsl, CapitalSPrintsAndAZeroFrequencyShowsNoWavelength) {
    Sandbox sb;
    const auto r = sb.run(kToMenu + "i" + typed({"ALFA", "21/12/91", "10:40", "0", "SSB", "59", "Roma", "prova"}) +
                              "S"
                              "S"
                              "x"
                              "x",
                          kClock);
    EXPECT_EQ(r.status, 3) << r.err;
    // The printer holds raw code-page-437 bytes, where \xba is the frame's ║. The blank before the
    // line end is still there on paper.
    EXPECT_NE(r.printer.find("\n\xba Frequenza: 0.000000  in metri n.d. \n"), std::string::npos) << r.printer;
    // The screen text is UTF-8 with row ends trimmed, hence the different spelling of the same
    // line.
    EXPECT_NE(log_test::screen_before_menu(r).find("  ║ Frequenza: 0.000000  in metri n.d.\n"), std::string::npos);
}

// The print is kept as a paper QSL sent, on the clock's day, in the log's
// confirmations: the QSO's line, nothing else; log3 as a session that
// declined the print leaves it.
TEST(LogQsl, APrintedQslIsKeptAsSentAndTheLogIsAsWithoutIt) {
    Sandbox printed, declined;
    const auto p = printed.run(kToMenu + "i" + typed(kAlfa) + "s" + "s" + "x" + "x", kClock);
    const auto d = declined.run(kToMenu + "i" + typed(kAlfa) + "s" + "n" + "x", kClock);
    EXPECT_EQ(p.status, 3) << p.err;
    EXPECT_EQ(d.status, 3) << d.err;
    EXPECT_EQ(printed.read_file("qsl1"), "ALFA 1991-12-21 10:40 40m SSB sent 1991-12-01\r\n");
    EXPECT_FALSE(declined.exists("qsl1"));
    EXPECT_EQ(printed.read_file("log3"), declined.read_file("log3"));
    EXPECT_EQ(p.err, d.err);
}

}  // namespace
