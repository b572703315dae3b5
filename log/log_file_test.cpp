// Appending to log3 from two copies of the program at once.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <chrono>
#include <optional>
#include <thread>

#include "records/qso_record.h"
#include "core/word_reader.h"
#include "tests/support/karven_run.h"

namespace {

using records::qso_record;

// Two threads append 400 records each through separate stores, then one pass reads the file back.
// Several fields carry the writer's mark, so a record mixed from both fails a comparison.
TEST(LogFile, TwoWritersAppendingAtOnceNeverInterleaveTheirRecords) {
    karven_test::Sandbox sb;
    const std::string path = sb.path("log3");
    constexpr int kEach = 400;
    // Each writer has its own store, as two programs would; they take
    // turns by the file's lock.
    const core::LockWait take_turns = [](const std::optional<core::LockHolder>&) {
        // Whoever holds the lock, wait 100 microseconds and answer true; each write below must
        // still end as Stored.
        std::this_thread::sleep_for(std::chrono::microseconds(100));
        return true;
    };
    auto writer = [&](const char* name) {
        records::DataStore log(path);
        ASSERT_TRUE(log.open());
        qso_record rec;
        std::snprintf(rec.nome, sizeof rec.nome, "%s", name);
        std::snprintf(rec.ora, sizeof rec.ora, "10:40");
        std::snprintf(rec.modo, sizeof rec.modo, "SSB");
        std::snprintf(rec.num, sizeof rec.num, "59");
        // AX puts 29 A's here and 29 X's in the next field, BY its B's and Y's.
        std::snprintf(rec.aa, sizeof rec.aa, "%s", std::string(29, name[0]).c_str());
        std::snprintf(rec.bb, sizeof rec.bb, "%s", std::string(29, name[1]).c_str());
        for (int i = 0; i < kEach; ++i) {
            std::snprintf(rec.a_code, sizeof rec.a_code, "%d", i);
            // Eighths are exact in a float and need at most three decimals (399 / 8 = 49.875), so
            // the value survives being stored as text and can be compared with ==.
            rec.freq = static_cast<float>(i) / 8.0f;
            // A failure returns from this lambda only: that writer stops early and the other goes
            // on.
            ASSERT_EQ(records::write_qso(log, rec, take_turns), records::DataStore::Outcome::Stored);
        }
    };
    std::thread a(writer, "AX"), b(writer, "BY");
    a.join();
    b.join();

    // Every record reads back whole, and each writer's in its own order.
    core::WordReader log;
    ASSERT_TRUE(log.open(path.c_str()));
    // The number expected next from AX and from BY; how the two alternate is left open.
    int next[2] = {0, 0};
    qso_record rec;
    while (!log.eof()) {
        ASSERT_EQ(records::read_qso(log, rec), records::ReadResult::Whole);
        const int w = rec.nome[0] == 'A' ? 0 : 1;
        ASSERT_STREQ(rec.nome, w == 0 ? "AX" : "BY");
        ASSERT_EQ(std::stoi(rec.a_code), next[w]);
        ASSERT_EQ(rec.freq, static_cast<float>(next[w]) / 8.0f);
        ASSERT_EQ(std::string(rec.aa), std::string(29, rec.nome[0]));
        ASSERT_EQ(std::string(rec.bb), std::string(29, rec.nome[1]));
        ++next[w];
    }
    // The loop alone would accept a log that ends early, say after 390 records of AX.
    EXPECT_EQ(next[0], kEach);
    EXPECT_EQ(next[1], kEach);
}

}  // namespace
