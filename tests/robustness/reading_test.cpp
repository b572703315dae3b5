// Data files as they come: a folder where a file should be, which cannot be
// read and so is no empty file; a disk that fails in the middle of a file;
// and files from DOS tools (a Ctrl-Z at the end) and modern editors (a byte
// order mark at the start), which must read the same records as the file
// the program writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "cards/cards_test_support.h"
#include "log/log_test_support.h"
#include "tests/support/karven_run.h"
#include "tests/support/launcher.h"
#include "tests/support/robustness_support.h"

namespace {

using karven_test::kQuit;
using karven_test::kToMenu;
using karven_test::Sandbox;

struct Reader {
    const char* name;
    std::string data_file;
    std::string keys;  // from the start to the reader's first read, and on to the end
};

const std::vector<Reader> kReaders = {
    {"log search by name", "log3", kToMenu + "r" + "\n" + kQuit},
    {"log search by date", "log3", kToMenu + "d" + "\n" + kQuit},
    {"log archive", "log3", kToMenu + "a" + "x" + "x" + kQuit},
    {"phone book search", "telefon2",
     cards_test::to_card_menu(cards_test::kPhoneBook) + "r\n" + cards_test::kLeaveCards},
    {"phone book browse", "telefon2",
     cards_test::to_card_menu(cards_test::kPhoneBook) + "a" + "x" + "x" + cards_test::kLeaveCards},
    {"SWL log search", "freq2", cards_test::to_card_menu(cards_test::kSwlLog) + "r\n" + cards_test::kLeaveCards},
    {"SWL log browse", "freq2",
     cards_test::to_card_menu(cards_test::kSwlLog) + "a" + "x" + "x" + cards_test::kLeaveCards},
};

TEST(Reading, ADataFileThatIsAFolderEndsEveryReaderAsOneThatCannotBeOpened) {
    for (const Reader& reader : kReaders) {
        Sandbox sb;
        std::filesystem::create_directory(sb.path(reader.data_file));
        const auto r = sb.run(reader.keys);
        EXPECT_EQ(r.status, 1) << reader.name;
        EXPECT_NE(r.err.find("impossibilità di aprire il file"), std::string::npos) << reader.name << ": " << r.err;
    }
}

TEST(Reading, FilesFromDosAndModernEditorsReadTheSameRecords) {
    const std::string bom = "\xEF\xBB\xBF", ctrl_z = "\x1A";
    Sandbox sb;
    sb.write_file("log3", bom + log_test::kAlfaLine +
                              log_test::record_line("BETA 22/12/91 11:00 14.200000 CW 599 Bari -") + ctrl_z);
    const auto log = sb.run(kToMenu + "a" + "x" + "x" + kQuit);
    EXPECT_EQ(log.status, 0);
    EXPECT_EQ(log_test::names_on(log.all_screen_text()), (std::vector<std::string>{"ALFA", "BETA"}));
    EXPECT_NE(log.all_screen_text().find("Nome Stazione: ALFA\n Data QSO: ( 21/12/91 ) Ora 10:40"), std::string::npos);

    // A card appended after the Ctrl-Z that a DOS editor left is read too.
    sb.write_file("telefon2", bom + cards_test::card_line({"Rossi", "06", "123", "Roma", "nota"}) + ctrl_z + "\r\n" +
                                  cards_test::card_line({"Bianchi", "02", "456", "Milano", "-"}));
    const auto cards =
        sb.run(cards_test::to_card_menu(cards_test::kPhoneBook) + "a" + "x" + "x" + cards_test::kLeaveCards);
    EXPECT_EQ(cards.status, 0);
    const std::string shown = cards.all_screen_text();
    std::vector<std::string> names;
    for (std::size_t at = shown.find(" Nome : "); at != std::string::npos; at = shown.find(" Nome : ", at + 1))
        names.push_back(shown.substr(at + 8, shown.find('\n', at) - at - 8));
    EXPECT_EQ(names, (std::vector<std::string>{"Rossi", "Bianchi"})) << shown;
}

// A disk that fails with EIO in the middle of a record, while the name
// search reads it: the records before it are shown, the one the failure
// cut (its last word only partly read) is not, and the search ends as on a
// file that cannot be read. The failure falls in the record's last word,
// on the blank after it, and in a record past a long stretch the search
// passes over.
TEST(Reading, ARecordCutByAReadErrorIsNotShown) {
    struct Case {
        const char* what;
        std::size_t filler;    // records no search finds, before the ones it does
        std::string fault_in;  // the fault falls at the start of this text of the sixth found record
        std::size_t into;      // and so many bytes into it
    };
    const Case cases[] = {{"in the last word", 0, "ultima5", 3},
                          {"on the blank after the last word", 0, "ultima5 ", 7},
                          {"after a long stretch", 40000, "ultima5", 3}};
    for (const Case& c : cases) {
        karven_test::Sandbox sb;
        std::string log;
        for (std::size_t i = 0; i < c.filler; ++i)
            log += log_test::record_line("IK" + std::to_string(i) + " 21/12/91 10:40 7.050000 SSB 59 Roma prova");
        for (int i = 0; i < 8; ++i)
            log += log_test::record_line("ZQ" + std::to_string(i) + " 21/12/91 10:40 7.050000 SSB 59 Roma ultima" +
                                         std::to_string(i));
        sb.write_file("log3", log);
        const std::size_t fault = log.find(c.fault_in) + c.into;
        // A key for every record that could be shown.
        sb.write_file(".keys", kToMenu + "rzq\n" + std::string(8, ' ') + kQuit);
        std::vector<std::string> args = robustness::headless_args(robustness::Screens::On);
        args.insert(args.begin(), "--headless");
        const karven_test::Outcome o = karven_test::run_karven(
            sb.dir(), args,
            {"LD_PRELOAD=" KARVEN_READ_FAULT, "KARVEN_READ_FAULT_FILE=" + sb.path("log3"),
             "KARVEN_READ_FAULT_AT=" + std::to_string(fault), "ASAN_OPTIONS=verify_asan_link_order=0"});
        EXPECT_EQ(o.status, 1) << c.what;
        EXPECT_NE(sb.read_file(".stderr").find("impossibilità di aprire il file"), std::string::npos)
            << c.what << ": " << sb.read_file(".stderr");
        std::vector<std::string> shown;  // each name once, as the screens scroll
        for (const std::string& name : log_test::names_on(robustness::all_screens(sb.dir())))
            if (std::find(shown.begin(), shown.end(), name) == shown.end()) shown.push_back(name);
        EXPECT_EQ(shown, (std::vector<std::string>{"ZQ0", "ZQ1", "ZQ2", "ZQ3", "ZQ4"})) << c.what;
    }
}

// karven check of a log long enough to be read ahead in parts, on a disk
// that fails in the middle: what lies before the fault is reported, then
// the read error, and nothing after it.
TEST(Reading, TheCheckOfALongLogStopsAtAReadErrorWithWhatCameBefore) {
    Sandbox sb;
    std::string log = log_test::record_line("IK0 21/12/91 10:40 7,05 SSB 59 Roma prima");
    for (int i = 1; i < 60000; ++i)
        log += log_test::record_line("IK" + std::to_string(i) + " 21/12/91 10:40 7.050000 SSB 59 Roma prova");
    log += log_test::record_line("IK9 21/12/91 10:40 7,07 SSB 59 Roma ultima");
    sb.write_file("log3", log);
    const karven_test::Outcome o = karven_test::run_karven(
        sb.dir(), {"check", "--log", "log3"},
        {"LD_PRELOAD=" KARVEN_READ_FAULT, "KARVEN_READ_FAULT_FILE=" + sb.path("log3"),
         "KARVEN_READ_FAULT_AT=" + std::to_string(log.size() / 2), "ASAN_OPTIONS=verify_asan_link_order=0"});
    const std::string out = sb.read_file(".stdout");
    EXPECT_EQ(o.status, 1) << out;
    EXPECT_NE(out.find("log3:2: the frequency \"7,05\" is not a number"), std::string::npos) << out;
    EXPECT_NE(out.find("log3: cannot read: Input/output error\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("7,07"), std::string::npos) << out;
}

}  // namespace
