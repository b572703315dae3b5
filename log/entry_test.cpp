// Entering a QSO end to end: what reaches log3, and what the screen asks.
#include <gtest/gtest.h>

#include <filesystem>

#include "log/log_test_support.h"
#include "kit/screen_kit.h"

namespace {

using karven_test::cp437;
using karven_test::kToMenu;
using karven_test::Sandbox;
using log_test::kAlfa;
using log_test::kAlfaLine;
using log_test::record_line;
using log_test::typed;

// Enter a QSO, answer the store question, decline the QSL report when
// offered; the script ends at the main menu.
karven_test::Run enter(const Sandbox& sb, const std::string& answers, const std::string& store_key = "s") {
    const bool offered = store_key == "s" || store_key == "S";
    return sb.run(kToMenu + "i" + answers + store_key + (offered ? "n" : ""));
}

TEST(LogEntry, StoredQsoIsAppendedAfterTheOnesBefore) {
    Sandbox sb;
    const auto first = enter(sb, typed(kAlfa));
    EXPECT_EQ(first.status, 3) << first.err;  // back at the main menu
    EXPECT_EQ(sb.read_file("log3"), kAlfaLine);
    EXPECT_TRUE(log_test::played_store_tune(first));

    enter(sb, typed({"IK0XYZ", "22/12/91", "21:05", "14.2", "CW", "599", "Città", "ciao"}));
    EXPECT_EQ(sb.read_file("log3"), kAlfaLine + record_line("IK0XYZ 22/12/91 21:05 14.200000 CW 599 Città ciao"));
    // The typed à is the code-page-437 byte in the file.
    EXPECT_NE(sb.read_file("log3").find("Citt\x85 "), std::string::npos);
}

TEST(LogEntry, OnlySOrCapitalSStores) {
    struct Case {
        std::string key;
        bool stored;
    };
    for (const Case& c : {Case{"s", true}, Case{"S", true}, Case{"n", false}, Case{"{Esc}", false}, Case{"\n", false},
                          Case{" ", false}}) {
        Sandbox sb;
        const auto r = enter(sb, typed(kAlfa), c.key);
        EXPECT_EQ(r.status, 3) << c.key << r.err;
        // A declined entry still leaves an (empty) log3 behind.
        ASSERT_TRUE(sb.exists("log3")) << c.key;
        EXPECT_EQ(sb.read_file("log3"), c.stored ? kAlfaLine : "") << c.key;
        EXPECT_EQ(log_test::played_store_tune(r), c.stored) << c.key;
        EXPECT_EQ(r.all_screen_text().find("Vuoi stampare") != std::string::npos, c.stored) << c.key;
    }
}

TEST(LogEntry, ScreenAsksForEachFieldOnTheLineUnderItsLabel) {
    Sandbox sb;
    const auto r = enter(sb, typed(kAlfa), "n");
    // The screen at the store question: the heading from the second row,
    // then each label with the typed answer under it, after one blank.
    const std::vector<std::string> expected = {
        "",
        " Introdurre  il nome della stazione;",
        "  Data del QSO; Ora del QSO ;",
        " Frequenza; Modo; Rapporto R/S;",
        " Country/Città; Note;",
        " P.S. si abbia l'accortezza di premere invio alla fine di ogni dato e di non",
        " lasciare  'spazi' nei dati immessi.",
        "  Introdurre i dati:",
        " Nome Stazione:",
        " ALFA",
        " Data QSO:",
        " 21/12/91",
        " Ora  QSO:",
        " 10:40",
        " Frequenza:",
        " 7.05",
        " Modo:",
        " SSB",
        " Rapporto R/S:",
        " 59",
        " Country/Città:",
        " Roma",
        " Note:",
        " prova",
        " Vuoi memorizzare i dati sopra digitati ? (s/n):",
    };
    auto shown = log_test::rows(log_test::screen_before_menu(r));
    shown.resize(expected.size());
    EXPECT_EQ(shown, expected);
}

TEST(LogEntry, TypedWordsAreReadTheWayTheStreamHoldsThem) {
    const std::string long_name(45, 'N'), long_date(35, 'D');
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::string stored;
    };
    const Case cases[] = {
        {"a blank in the name answers the date too",
         {"ALFA BRAVO", "10:40", "7.05", "SSB", "59", "Roma", "prova"},
         "ALFA BRAVO 10:40 7.050000 SSB 59 Roma prova"},
        {"a decimal comma stores 7 and leaves ,05 to the mode",
         {"ALFA", "21/12/91", "10:40", "7,05", "SSB", "59", "Roma"},
         "ALFA 21/12/91 10:40 7.000000 ,05 SSB 59 Roma"},
        {"a word at the frequency stores 0 and answers the mode",
         {"ALFA", "21/12/91", "10:40", "SSB", "59", "Roma", "prova"},
         "ALFA 21/12/91 10:40 0.000000 SSB 59 Roma prova"},
        {"a number beyond the float's range stores 0, never inf",
         {"ALFA", "21/12/91", "10:40", "1e39", "SSB", "59", "Roma", "prova"},
         "ALFA 21/12/91 10:40 0.000000 SSB 59 Roma prova"},
        {"Enter alone answers nothing",
         {"", "", "ALFA", "21/12/91", "", "10:40", "0.5", "SSB", "59", "Roma", "prova"},
         "ALFA 21/12/91 10:40 0.500000 SSB 59 Roma prova"},
        {"long words are cut to their fields and consumed whole",
         {long_name, long_date, "10:40", "7.05", "SSB", "59", "Roma", "prova"},
         std::string(39, 'N') + " " + std::string(29, 'D') + " 10:40 7.050000 SSB 59 Roma prova"},
    };
    for (const Case& c : cases) {
        Sandbox sb;
        const auto r = enter(sb, typed(c.lines));
        EXPECT_EQ(r.status, 3) << c.what << r.err;
        EXPECT_EQ(sb.read_file("log3"), record_line(c.stored)) << c.what;
    }
}

TEST(LogEntry, LeftoversAnswerTheNextPromptsButNeverTheSearchKey) {
    Sandbox sb;
    // "extra" after the notes is left in the stream; the name search that
    // follows takes its key from a line typed at its own prompt.
    const auto r = sb.run(kToMenu + "i" + typed({"ALFA BRAVO", "10:40", "7.05", "SSB", "59", "Roma", "prova extra"}) +
                          "sn" + "r" + "alf\n" + "x");
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_EQ(sb.read_file("log3"), record_line("ALFA BRAVO 10:40 7.050000 SSB 59 Roma prova"));
    // The date prompt took BRAVO without waiting: no answer typed under it.
    const std::string entry = r.screen_text(3 + 7);  // after the seven typed lines
    EXPECT_NE(entry.find(" Nome Stazione:\n ALFA BRAVO\n Data QSO:\n  Ora  QSO:\n 10:40\n"), std::string::npos)
        << entry;
    EXPECT_EQ(log_test::beeps(r), 1);
    EXPECT_EQ(log_test::names_on(log_test::screen_before_menu(r)), std::vector<std::string>{"ALFA"});
}

TEST(LogEntry, FailedWriteIsReportedAndNothingClaimsTheQsoWasStored) {
    Sandbox sb;
    std::filesystem::create_symlink("/dev/full", sb.path("log3"));
    const auto r = sb.run(kToMenu + "i" + typed(kAlfa) + "s" + "x");
    EXPECT_EQ(r.status, 3) << r.err;  // the key after the message leads back to the menu
    const std::string shown = log_test::screen_before_menu(r);
    EXPECT_NE(shown.find(std::string(kit::kWriteFailed).substr(1, 40)), std::string::npos) << shown;
    EXPECT_NE(shown.find("memorizzati.\n  Premi un tasto........."), std::string::npos) << "the wait is not said";
    EXPECT_EQ(r.all_screen_text().find("I dati immessi"), std::string::npos);
    EXPECT_EQ(r.all_screen_text().find("Vuoi stampare"), std::string::npos);
    EXPECT_FALSE(log_test::played_store_tune(r));
    EXPECT_EQ(r.printer, "");
}

TEST(LogEntry, LogThatCannotBeOpenedEndsTheProgramWithStatusOne) {
    Sandbox sb;
    std::filesystem::create_directory(sb.path("log3"));
    const auto r = sb.run(kToMenu + "i");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("impossibilità di aprire il file"), std::string::npos) << r.err;
    EXPECT_NE(r.last_screen_text().find("impossibilità di aprire il file"), std::string::npos);
}

}  // namespace
