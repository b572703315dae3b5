// Two programs appending to the same log3 at once, a thousand QSOs each:
// afterwards every one of the 2,000 records is there, whole, each program's
// in the order it stored them, and the file reads back with no damaged record.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "records/qso_record.h"
#include "tests/support/karven_run.h"
#include "tests/support/robustness_support.h"
#include "tests/support/screen_text.h"

namespace {

namespace fs = std::filesystem;
using namespace robustness;

constexpr int kEach = 1000;

std::string keys_for(char series) {
    std::string keys = karven_test::kToMenu;
    for (int n = 0; n < kEach; ++n) keys += store_qso_keys({series, n});
    return keys + karven_test::kQuit;
}

TEST(Robustness, TwoProgramsAppendingAtOnceKeepEveryRecordWhole) {
    karven_test::Sandbox sb;
    // Each program in a folder of its own for its side files, both in one
    // folder for the log: the data files are the current folder's.
    const std::string a = sb.path("a"), b = sb.path("b");
    fs::create_directory(a);
    fs::create_directory(b);
    write_file(sb.path("a.keys"), keys_for('A'));
    write_file(sb.path("b.keys"), keys_for('B'));
    auto args = [&](const std::string& side) {
        return std::vector<std::string>{"--keys",           side + ".keys", "--speaker",
                                        side + "/.speaker", "--printer",    side + "/.prn"};
    };
    Karven first(sb.dir(), args(a));
    Karven second(sb.dir(), args(b));
    const Outcome oa = first.wait();
    const Outcome ob = second.wait();
    ASSERT_EQ(oa.status, 0) << read_file(sb.path(".stderr"));
    ASSERT_EQ(ob.status, 0) << read_file(sb.path(".stderr"));
    EXPECT_EQ(store_tunes_started(read_file(a + "/.speaker")), kEach);
    EXPECT_EQ(store_tunes_started(read_file(b + "/.speaker")), kEach);

    const std::string log = read_file(sb.path("log3"));
    const auto counts = whole_records(log, {[](int n) {
                                                return QsoRecord{'A', n}.file_bytes();
                                            },
                                            [](int n) {
                                                return QsoRecord{'B', n}.file_bytes();
                                            }});
    ASSERT_TRUE(counts) << "log3 holds a record cut short, mixed with another or out of order";
    EXPECT_EQ((*counts)[0], kEach);
    EXPECT_EQ((*counts)[1], kEach);

    core::WordReader in;
    ASSERT_TRUE(in.open(sb.path("log3").c_str()));
    records::qso_record rec;
    int whole = 0, damaged = 0, switches = 0;
    char last_series = 0;
    while (!in.eof()) {
        const auto r = records::read_qso(in, rec);
        whole += r == records::ReadResult::Whole;
        damaged += r == records::ReadResult::Damaged;
        if (r != records::ReadResult::None && rec.nome[0] != last_series) {
            switches += last_series != 0;
            last_series = rec.nome[0];
        }
    }
    EXPECT_EQ(whole, 2 * kEach);
    EXPECT_EQ(damaged, 0);
    // The two really ran side by side: their records take turns in the file.
    EXPECT_GT(switches, 0);
    std::printf("[ append test ] %d records checked, %d turns between the two programs\n", whole, switches);
}

// Two imports of one ADIF file into one log at once, and a QSO stored at
// the entry screen meanwhile: the first import appends every QSO, the
// second waits for it (saying so) and finds them all there, and the stored
// QSO is there once, after the first import's records.
TEST(Robustness, ImportsAndAnEntryAtOnceStoreEveryQsoOnce) {
    constexpr int kQsos = 60000;
    karven_test::Sandbox sb;
    std::string adif = "<EOH>\n";
    for (int n = 0; n < kQsos; ++n) {
        const std::string call = "K" + std::to_string(n);
        char time[5];
        std::snprintf(time, sizeof time, "%02d%02d", n / 60 % 24, n % 60);
        adif += "<CALL:" + std::to_string(call.size()) + ">" + call + "<QSO_DATE:8>19911221<TIME_ON:4>" + time +
                "<FREQ:4>7.05<MODE:2>CW<EOR>\n";
    }
    write_file(sb.path("in.adi"), adif);
    // Each program in a folder of its own for its outputs, the log shared.
    for (const char* side : {"a", "b", "e"}) fs::create_directory(sb.path(side));
    const QsoRecord typed{'E', 0};
    write_file(sb.path("e.keys"), karven_test::kToMenu + store_qso_keys(typed) + karven_test::kQuit);
    using Tool = karven_test::Karven;  // a subcommand, not a headless run
    Tool first(sb.path("a"), {"adif-import", "../in.adi", "--log", "../log3"});
    Tool second(sb.path("b"), {"adif-import", "../in.adi", "--log", "../log3"});
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Karven entry(sb.dir(), {"--keys", "e.keys", "--speaker", "e/.speaker", "--printer", "e/.prn"});
    const Outcome oa = first.wait(), ob = second.wait(), oe = entry.wait();
    const std::string out_a = read_file(sb.path("a/.stdout")), out_b = read_file(sb.path("b/.stdout"));
    const std::string err_a = read_file(sb.path("a/.stderr")), err_b = read_file(sb.path("b/.stderr"));
    ASSERT_EQ(oa.status, 0) << err_a;
    ASSERT_EQ(ob.status, 0) << err_b;
    ASSERT_EQ(oe.status, 0) << read_file(sb.path(".stderr"));
    const std::string all = "karven adif-import: " + std::to_string(kQsos) + " QSOs appended to ../log3, 0 duplicates";
    const std::string none = "karven adif-import: 0 QSOs appended to ../log3, " + std::to_string(kQsos) + " duplicates";
    EXPECT_TRUE((out_a.starts_with(all) && out_b.starts_with(none)) ||
                (out_a.starts_with(none) && out_b.starts_with(all)))
        << out_a << out_b;
    const std::string waited = "karven adif-import: ../log3 is being written by another program; waiting for it\n";
    EXPECT_EQ((err_a == waited) + (err_b == waited), 1) << err_a << err_b;

    const std::string log = read_file(sb.path("log3"));
    std::size_t records = 0;
    for (std::size_t at = 0; (at = log.find(" 21/12/91 ", at)) != std::string::npos; ++at) ++records;
    EXPECT_EQ(records, std::size_t{kQsos});
    const std::size_t stored = log.find(typed.file_bytes());
    ASSERT_NE(stored, std::string::npos);
    EXPECT_EQ(log.find(typed.file_bytes(), stored + 1), std::string::npos) << "stored twice";
    EXPECT_EQ(stored + typed.file_bytes().size(), log.size()) << "stored in the middle of an import";
}

// A log that is not a regular file is refused at once: a FIFO would block
// the import for ever, a device such as /dev/full read back endless zeros.
TEST(Robustness, AnImportIntoALogThatIsNotARegularFileIsRefused) {
    karven_test::Sandbox sb;
    write_file(sb.path("in.adi"), "<CALL:4>ALFA<QSO_DATE:8>19911221<TIME_ON:4>1040<FREQ:4>7.05<MODE:3>SSB<EOR>\n");
    ASSERT_EQ(::mkfifo(sb.path("fifo").c_str(), 0644), 0);
    for (const std::string log : {"fifo", "/dev/full"}) {
        karven_test::Karven import(sb.dir(), {"adif-import", "in.adi", "--log", log});
        const Outcome o = import.wait(std::chrono::seconds(20));
        EXPECT_FALSE(o.timed_out) << log;
        EXPECT_EQ(o.status, 1) << log;
        EXPECT_EQ(read_file(sb.path(".stderr")),
                  "karven adif-import: " + log + " is not a regular file; nothing imported\n");
    }
}

// Another program holds a data file's lock while a record is typed at an
// entry screen: the record waits for it as long as it takes (said on
// standard error headless, where there is no title) and is stored the
// moment the lock is free. A program ended while it waits (SIGTERM, the
// key script at its end) writes it nowhere and says it on standard error,
// to be typed again.
TEST(Robustness, ATypedRecordWaitsForAHeldLockAndIsNeverLost) {
    const QsoRecord qso{'H', 1};
    const Card card{'H', 2};
    struct Entry {
        const char* file;
        std::string keys_to_store;  // from the main menu up to the answer that stores
        std::string keys_after;     // back to the menu and out
        std::string bytes;
    };
    const std::vector<Entry> entries = {
        {"log3", "i" + karven_test::typed(qso.answers()) + "s", "n" + karven_test::kQuit, qso.file_bytes()},
        {"telefon2", "txi" + karven_test::typed(card.answers()) + "s", "xu" + karven_test::kQuit, card.file_bytes()},
    };
    enum class End { LockFreed, Sigterm, ScriptEnds };
    for (const Entry& e : entries) {
        for (const End end : {End::LockFreed, End::Sigterm, End::ScriptEnds}) {
            SCOPED_TRACE(std::string(e.file) + " " + std::to_string(static_cast<int>(end)));
            karven_test::Sandbox sb;
            LockHolder other(sb.path(e.file));
            ASSERT_TRUE(other.holding());
            write_file(sb.path(".keys"),
                       karven_test::kToMenu + e.keys_to_store + (end == End::ScriptEnds ? "" : e.keys_after));
            Karven run(sb.dir(), headless_args(Screens::Off));
            const std::string waiting = "karven: waiting for " + std::string(e.file) + ", held by process " +
                                        std::to_string(other.pid()) +
                                        " (flock); the record is stored as soon as it is free\n";
            std::string err;
            for (int i = 0; i < 2000 && err.find(waiting) == std::string::npos; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                err = read_file(sb.path(".stderr"));
            }
            ASSERT_NE(err.find(waiting), std::string::npos) << err;
            std::string text = e.bytes;  // the record as typed, on one line
            text.erase(0, text.find_first_not_of("\r\n "));
            text.erase(text.find_last_not_of("\r\n ") + 1);
            const std::string unstored = "karven: the program ended while " + std::string(e.file) +
                                         " was held by process " + std::to_string(other.pid()) +
                                         " (flock): this record was not stored, type it again: " + text + "\n";
            if (end == End::LockFreed) {
                // Held a while longer, for the log longer than a bounded
                // wait would have been (10 s): nothing gives up.
                std::this_thread::sleep_for(std::chrono::milliseconds(e.file == std::string("log3") ? 10500 : 300));
                other.stop();
                const Outcome o = run.wait();
                EXPECT_EQ(o.status, 0) << read_file(sb.path(".stderr"));
                EXPECT_EQ(read_file(sb.path(e.file)), e.bytes);
                EXPECT_EQ(read_file(sb.path(".stderr")), waiting);
                continue;
            }
            if (end == End::Sigterm) ::kill(run.pid(), SIGTERM);
            const Outcome o = run.wait(std::chrono::seconds(20));
            EXPECT_FALSE(o.timed_out);
            EXPECT_EQ(o.shell_status(), end == End::Sigterm ? 128 + SIGTERM : 3);
            EXPECT_NE(read_file(sb.path(".stderr")).find(unstored), std::string::npos) << read_file(sb.path(".stderr"));
            EXPECT_EQ(read_file(sb.path(e.file)), "");
        }
    }
}

// An import of a FIFO whose writer keeps silent holds no lock while it
// waits for its records: a QSO stored at the entry screen meanwhile is
// stored at once, and the import's records follow when they come.
TEST(Robustness, AnImportWaitingForItsInputKeepsNoWriterOut) {
    karven_test::Sandbox sb;
    ASSERT_EQ(::mkfifo(sb.path("in.adi").c_str(), 0600), 0);
    // The writer's end, open and silent.
    const int writer = ::open(sb.path("in.adi").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    fs::create_directory(sb.path("i"));
    karven_test::Karven import(sb.path("i"), {"adif-import", "../in.adi", "--log", "../log3"});
    // Waiting for its records: the log and the FIFO open (the log first,
    // which the test's own descriptors, copied before the exec, are not).
    auto reading = [&] {
        return holds_open(import.pid(), sb.path("log3")) && holds_open(import.pid(), sb.path("in.adi"));
    };
    for (int i = 0; i < 2000 && !reading(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(reading());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // past the scan of the log's keys
    const QsoRecord typed{'E', 0};
    write_file(sb.path(".keys"), karven_test::kToMenu + store_qso_keys(typed) + karven_test::kQuit);
    Karven entry(sb.dir(), headless_args(Screens::Off));
    const Outcome oe = entry.wait(std::chrono::seconds(5));
    EXPECT_FALSE(oe.timed_out) << "the entry waited for the import's input";
    EXPECT_EQ(oe.status, 0) << read_file(sb.path(".stderr"));
    EXPECT_EQ(read_file(sb.path("log3")), typed.file_bytes());
    const std::string adif = "<CALL:4>ALFA<QSO_DATE:8>19911221<TIME_ON:4>1040<FREQ:4>7.05<MODE:3>SSB<EOR>\n";
    ASSERT_EQ(::write(writer, adif.data(), adif.size()), static_cast<ssize_t>(adif.size()));
    ::close(writer);
    EXPECT_EQ(import.wait().status, 0) << read_file(sb.path("i/.stderr"));
    EXPECT_EQ(read_file(sb.path("log3")), typed.file_bytes() + "\r\n ALFA 21/12/91 10:40 7.050000 SSB - - - \r\n");
}

}  // namespace
