// The searches by name (r) and by date (d) end to end.
#include <gtest/gtest.h>

#include "log/log_test_support.h"

namespace {

using karven_test::kToMenu;
using karven_test::Sandbox;
using log_test::record_line;

std::string qso(const std::string& name, const std::string& date) {
    return record_line(name + " " + date + " 10:40 7.050000 SSB 59 Roma prova");
}

// Types the key at the prompt and presses a key for each record shown; the
// script ends at the main menu.
karven_test::Run search(const Sandbox& sb, const std::string& menu_key, const std::string& key, std::size_t shown) {
    return sb.run(kToMenu + menu_key + key + "\n" + std::string(shown, 'x'));
}

struct Case {
    std::string key;
    std::vector<std::string> found;
};

void expect_found(const Sandbox& sb, const std::string& menu_key, const Case& c) {
    const auto r = search(sb, menu_key, c.key, c.found.size());
    EXPECT_EQ(r.status, 3) << "[" << c.key << "] " << r.err;
    // One key and one beep per record, then straight back to the menu.
    EXPECT_EQ(log_test::beeps(r), static_cast<int>(c.found.size())) << "[" << c.key << "]";
    const std::string last = c.found.empty() ? "" : log_test::screen_before_menu(r);
    EXPECT_EQ(log_test::names_on(last), c.found) << "[" << c.key << "]\n" << last;
}

TEST(LogSearch, NameKeyIsAPrefixInAnyCaseOfTheLettersOnly) {
    Sandbox sb;
    sb.write_file("log3", qso("ALFA", "21/12/91") + qso("AL", "21/12/91") + qso("Alfa", "22/12/91") +
                              qso("MALFA", "21/12/91") + qso("ALFONSO", "23/12/91"));
    const Case cases[] = {
        {"alf", {"ALFA", "Alfa", "ALFONSO"}},
        {"ALFA", {"ALFA", "Alfa"}},
        {"", {"ALFA", "AL", "Alfa", "MALFA", "ALFONSO"}},  // Enter alone: every record
        {"alfa ", {}},                                     // a trailing blank: nothing
        {"alfonsox", {}},
        {"m", {"MALFA"}},
    };
    for (const Case& c : cases) expect_found(sb, "r", c);
}

TEST(LogSearch, OnlyAsciiLettersFoldInTheNameKey) {
    Sandbox sb;
    sb.write_file("log3", qso("éALFA", "1/1/92") + qso("ÄZZ", "1/1/92"));
    expect_found(sb, "r", {"éalfa", {"éALFA"}});
    expect_found(sb, "r", {"ÉALFA", {}});  // É (0x90) is not é (0x82)
    expect_found(sb, "r", {"äzz", {}});    // ä (0x84) is not Ä (0x8E)
}

TEST(LogSearch, DateKeyMatchesTheStoredDateByteForByteInFileOrder) {
    Sandbox sb;
    sb.write_file("log3", qso("ALFA", "21/12/91") + qso("BRAVO", "01/12/91") + qso("CHARLIE", "21/12/91") +
                              qso("DELTA", "21/12/1991"));
    const Case cases[] = {
        {"21/12/91", {"ALFA", "CHARLIE"}}, {"1/12/91", {}}, {"01/12/91", {"BRAVO"}}, {"21/12/91 ", {}}, {"", {}},
    };
    for (const Case& c : cases) expect_found(sb, "d", c);
}

TEST(LogSearch, ShownRecordHasTheWavelengthAndEachScreenItsOwnTimeLabel) {
    Sandbox sb;
    sb.write_file("log3", record_line("ALFA 21/12/91 10:40 3.500000 SSB 59 Città prova"));
    const auto by_name = search(sb, "r", "alfa", 1);
    EXPECT_NE(log_test::screen_before_menu(by_name).find(
                  "\n Nome Stazione: ALFA\n Data QSO: ( 21/12/91 ) Ora: 10:40\n"
                  " Frequenza: 3.500000 in metri (85.714287) Modo: SSB Rapporto R/S: 59\n"
                  " Country/Città: Città Note: prova\n"),
              std::string::npos)
        << log_test::screen_before_menu(by_name);
    const auto by_date = search(sb, "d", "21/12/91", 1);
    EXPECT_NE(log_test::screen_before_menu(by_date).find(" Data QSO: ( 21/12/91 ) Ora 10:40\n"), std::string::npos);
    EXPECT_EQ(sb.read_file("log3"), record_line("ALFA 21/12/91 10:40 3.500000 SSB 59 Città prova"));
}

TEST(LogSearch, EmptyLogTakesTheKeyAndReturnsAtOnce) {
    Sandbox sb;
    sb.write_file("log3", "");
    for (const std::string menu_key : {"r", "d"}) {
        const auto r = search(sb, menu_key, "", 0);
        EXPECT_EQ(r.status, 3) << r.err;
        EXPECT_EQ(log_test::beeps(r), 0);
        // Title, menu, the prompt, then the menu again (its wait and the exit).
        EXPECT_EQ(r.screen_count(), 5) << menu_key;
    }
}

TEST(LogSearch, MissingLogEndsTheProgramWithStatusOne) {
    for (const std::string menu_key : {"r", "d"}) {
        Sandbox sb;
        const auto r = sb.run(kToMenu + menu_key);
        EXPECT_EQ(r.status, 1) << menu_key;
        EXPECT_NE(r.err.find("impossibilità di aprire il file"), std::string::npos) << menu_key;
        EXPECT_FALSE(sb.exists("log3"));
    }
}

}  // namespace
