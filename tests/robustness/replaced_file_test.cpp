// Storing into a data file that changed under the open screen: replaced by
// another file under the same name (an editor saving by rename, `mv backup
// log3`) or removed; and storing under a file-size limit (`ulimit -f`). The
// record goes to the file that has the name when it is stored, and a limit
// that stops the write is the ordinary write failure.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "kit/screen_kit.h"
#include "tests/support/karven_run.h"
#include "tests/support/robustness_support.h"

namespace {

namespace fs = std::filesystem;
using namespace robustness;

struct Kind {
    const char* name;
    std::string data_file;
    std::string (*earlier)(int number);  // records already in the file
    std::string store_keys;              // main menu to main menu
    std::string new_bytes;
    int first_prompt_screen;  // recorded at the entry's first prompt, the file open
    bool qso;
};

std::string earlier_qso(int n) { return QsoRecord{'E', n}.file_bytes(); }
std::string earlier_card(int n) { return Card{'E', n}.file_bytes(); }

const Kind kQso{"Qso", "log3", earlier_qso, store_qso_keys({'N', 0}), QsoRecord{'N', 0}.file_bytes(), 3, true};
const Kind kCard{"Card", "telefon2", earlier_card, store_card_keys({'N', 0}), Card{'N', 0}.file_bytes(), 5, false};

void PrintTo(const Kind& kind, std::ostream* os) { *os << kind.name; }

class StoreInto : public ::testing::TestWithParam<Kind> {};

// The program is held at the entry's first prompt (its screen file there
// is a FIFO nobody reads yet); once it holds the data file open, the file
// is changed, and the program goes on.
TEST_P(StoreInto, TheFileThatHasTheNameWhenTheRecordIsStored) {
    const Kind& kind = GetParam();
    const std::string backup = kind.earlier(0) + kind.earlier(1);
    struct Change {
        const char* what;
        bool replace;  // replaced by the backup; else removed
    };
    for (const Change change : {Change{"replaced by rename", true}, Change{"removed", false}}) {
        SCOPED_TRACE(change.what);
        karven_test::Sandbox sb;
        write_file(sb.path(kind.data_file), kind.earlier(0));
        write_file(sb.path("backup"), backup);
        fs::create_directory(sb.path(".screens"));
        char fifo[16];
        std::snprintf(fifo, sizeof fifo, "/%04d.txt", kind.first_prompt_screen);
        ASSERT_EQ(::mkfifo((sb.path(".screens") + fifo).c_str(), 0644), 0);
        write_file(sb.path(".keys"), karven_test::kToMenu + kind.store_keys + karven_test::kQuit);

        Karven karven(sb.dir(), headless_args(Screens::On));
        const std::string path = fs::canonical(sb.dir()).string() + "/" + kind.data_file;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!holds_open(karven.pid(), path) && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(holds_open(karven.pid(), path)) << "the program never opened " << path;
        if (change.replace) {
            ASSERT_EQ(::rename(sb.path("backup").c_str(), path.c_str()), 0);
        } else {
            ASSERT_EQ(::unlink(path.c_str()), 0);
        }
        ASSERT_TRUE(drain(sb.path(".screens") + fifo));
        const Outcome o = karven.wait();
        EXPECT_EQ(o.status, 0) << read_file(sb.path(".stderr"));
        EXPECT_EQ(read_file(sb.path(kind.data_file)), (change.replace ? backup : "") + kind.new_bytes);
        // Told as stored: the store tune of a QSO, the echo of a card.
        if (kind.qso) {
            EXPECT_EQ(store_tunes_started(read_file(sb.path(".speaker"))), 1);
        } else {
            EXPECT_NE(all_screens(sb.dir()).find("I dati immessi"), std::string::npos);
        }
    }
}

// The file-size limit: the file already at the limit, and with room for
// only the start of the record. The store fails on the screen and the file
// keeps what it held.
TEST_P(StoreInto, AFileSizeLimitIsAWriteFailure) {
    const Kind& kind = GetParam();
    std::string before;
    for (int n = 0; before.size() < 64 * 1024; ++n) before += kind.earlier(n);
    for (const std::size_t room : {std::size_t{0}, kind.new_bytes.size() / 2}) {
        SCOPED_TRACE("room for " + std::to_string(room) + " bytes");
        karven_test::Sandbox sb;
        write_file(sb.path(kind.data_file), before);
        write_file(sb.path(".keys"), karven_test::kToMenu + kind.store_keys + "x" + karven_test::kQuit);
        // The limit is inherited by the program; the test writes nothing
        // while it is set.
        rlimit old{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
        rlimit limit = old;
        limit.rlim_cur = before.size() + room;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
        Karven karven(sb.dir(), headless_args(Screens::On));
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &old), 0);
        const Outcome o = karven.wait();
        EXPECT_EQ(o.signal, 0) << "ended by signal " << o.signal;
        EXPECT_EQ(o.status, 0) << read_file(sb.path(".stderr"));
        EXPECT_TRUE(read_file(sb.path(kind.data_file)) == before) << "the file changed";
        const std::string shown = all_screens(sb.dir());
        EXPECT_NE(shown.find(std::string(kit::kWriteFailed).substr(1, 40)), std::string::npos) << "no message";
        EXPECT_EQ(shown.find("I dati immessi"), std::string::npos) << "the record was shown as stored";
    }
}

INSTANTIATE_TEST_SUITE_P(Robustness, StoreInto, ::testing::Values(kQso, kCard),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
