// Two programs appending to the same log3 at once, a thousand QSOs each:
// afterwards every one of the 2,000 records is there, whole, each program's
// in the order it stored them, and the file reads back with no damaged record.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "records/qso_record.h"
#include "tests/support/karven_run.h"
#include "tests/support/robustness_support.h"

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
        return std::vector<std::string>{"--keys", side + ".keys", "--speaker", side + "/.speaker", "--printer",
                                        side + "/.prn"};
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
    const auto counts = whole_records(log, {[](int n) { return QsoRecord{'A', n}.file_bytes(); },
                                            [](int n) { return QsoRecord{'B', n}.file_bytes(); }});
    ASSERT_TRUE(counts) << "log3 holds a record cut short, mixed with another or out of order";
    EXPECT_EQ((*counts)[0], kEach);
    EXPECT_EQ((*counts)[1], kEach);

    pc::WordReader in;
    ASSERT_TRUE(in.open(sb.path("log3").c_str()));
    station_log::qso_record rec;
    station_log::qso_time time;
    int whole = 0, damaged = 0, switches = 0;
    char last_series = 0;
    while (!in.eof()) {
        const auto r = station_log::read_qso(in, rec, time);
        whole += r == station_log::ReadResult::Whole;
        damaged += r == station_log::ReadResult::Damaged;
        if (r != station_log::ReadResult::None && rec.nome[0] != last_series) {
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

}  // namespace
