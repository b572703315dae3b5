// Data files as they come: a folder where a file should be, which cannot be
// read and so is no empty file, and files from DOS tools (a Ctrl-Z at the
// end) and modern editors (a byte order mark at the start), which must read
// the same records as the file the program writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cards/cards_test_support.h"
#include "log/log_test_support.h"
#include "tests/support/karven_run.h"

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
    {"phone book search", "telefon2", cards_test::to_card_menu(cards_test::kPhoneBook) + "r\n" + cards_test::kLeaveCards},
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
    sb.write_file("log3", bom + log_test::kAlfaLine + log_test::record_line("BETA 22/12/91 11:00 14.200000 CW 599 Bari -") +
                              ctrl_z);
    const auto log = sb.run(kToMenu + "a" + "x" + "x" + kQuit);
    EXPECT_EQ(log.status, 0);
    EXPECT_EQ(log_test::names_on(log.all_screen_text()), (std::vector<std::string>{"ALFA", "BETA"}));
    EXPECT_NE(log.all_screen_text().find("Nome Stazione: ALFA\n Data QSO: ( 21/12/91 ) Ora 10:40"), std::string::npos);

    // A card appended after the Ctrl-Z that a DOS editor left is read too.
    sb.write_file("telefon2", bom + cards_test::card_line({"Rossi", "06", "123", "Roma", "nota"}) + ctrl_z + "\r\n" +
                                  cards_test::card_line({"Bianchi", "02", "456", "Milano", "-"}));
    const auto cards = sb.run(cards_test::to_card_menu(cards_test::kPhoneBook) + "a" + "x" + "x" + cards_test::kLeaveCards);
    EXPECT_EQ(cards.status, 0);
    const std::string shown = cards.all_screen_text();
    std::vector<std::string> names;
    for (std::size_t at = shown.find(" Nome : "); at != std::string::npos; at = shown.find(" Nome : ", at + 1))
        names.push_back(shown.substr(at + 8, shown.find('\n', at) - at - 8));
    EXPECT_EQ(names, (std::vector<std::string>{"Rossi", "Bianchi"})) << shown;
}

}  // namespace
