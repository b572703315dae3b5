// Killed at any moment: the program stores QSOs and cards one after another
// while the test kills it with SIGKILL at random moments. After every kill
// both files hold whole records only, in the order stored, every record
// whose store was confirmed to the user is there, and the file reads back
// with no damaged record. The same for an ADIF import, which appends in
// batches: a kill loses at most the batch being written (of which the kernel
// may have kept some pages, whole records only), and a run again appends
// just what is missing.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "cards/card_file.h"
#include "core/append_file.h"
#include "core/word_reader.h"
#include "records/qso_record.h"
#include "tests/support/karven_run.h"
#include "tests/support/robustness_support.h"

namespace {

namespace fs = std::filesystem;
using namespace robustness;
using Clock = std::chrono::steady_clock;

constexpr int kPairsPerRun = 2;  // a QSO, then a card, twice
constexpr int kKillsWanted = 200;
constexpr auto kTimeLimit = std::chrono::minutes(4);

std::string qso_bytes(int n) { return QsoRecord{'Q', n}.file_bytes(); }
std::string card_bytes(int n) { return Card{'K', n}.file_bytes(); }

std::string keys_from(int first_qso, int first_card) {
    std::string keys = karven_test::kToMenu;
    for (int k = 0; k < kPairsPerRun; ++k)
        keys += store_qso_keys({'Q', first_qso + k}) + store_card_keys({'K', first_card + k});
    return keys + karven_test::kQuit;
}

// The highest card number whose store was confirmed on a screen: the echo
// " I dati immessi sono i seguenti:" with the card's name. -1 when none.
int last_card_confirmed(const std::string& screens_dir) {
    int last = -1;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(screens_dir, ec)) {
        if (entry.path().extension() != ".txt") continue;
        const std::string text = read_file(entry.path());
        if (text.find("I dati immessi sono i seguenti:") == std::string::npos) continue;
        const std::size_t at = text.find(" Nome: K");
        if (at == std::string::npos) continue;
        last = std::max(last, std::atoi(text.c_str() + at + 8));
    }
    return last;
}

// Every record read back whole, and as many as the file holds.
void expect_reads_back(const std::string& dir, int qsos, int cards) {
    core::WordReader log;
    ASSERT_TRUE(log.open((dir + "/log3").c_str()));
    records::qso_record rec;
    int whole = 0, damaged = 0;
    while (!log.eof()) {
        const auto r = records::read_qso(log, rec);
        whole += r == records::ReadResult::Whole;
        damaged += r == records::ReadResult::Damaged;
    }
    EXPECT_EQ(whole, qsos);
    EXPECT_EQ(damaged, 0);

    core::WordReader phone_book;
    ASSERT_TRUE(phone_book.open((dir + "/telefon2").c_str()));
    records::card_record card;
    int read = 0;
    while (!phone_book.eof())
        if (records::read_card(phone_book, card)) ++read;
    EXPECT_EQ(read, cards);
}

TEST(Robustness, ConfirmedStoresSurviveSigkillAtAnyMomentAndFilesStayWhole) {
    karven_test::Sandbox sb;
    const std::string dir = sb.dir();
    auto run_from = [&](int first_qso, int first_card) {
        fs::remove_all(dir + "/.screens");
        fs::remove(dir + "/.speaker");
        write_file(dir + "/.keys", keys_from(first_qso, first_card));
        return std::make_unique<Karven>(dir, headless_args(Screens::On));
    };

    // One run to the end: how long a whole run takes.
    const auto t0 = Clock::now();
    const Outcome full = run_from(0, 0)->wait();
    const auto full_run = Clock::now() - t0;
    ASSERT_EQ(full.status, 0) << read_file(dir + "/.stderr");
    int qsos = kPairsPerRun, cards = kPairsPerRun;

    robustness::KillMoments moments(full_run, 20240601);
    int kills = 0, rounds = 0;
    long long records_checked = 0;
    const auto start = Clock::now();
    while (kills < kKillsWanted && Clock::now() - start < kTimeLimit) {
        ++rounds;
        const Outcome o = moments.kill_run([&] { return run_from(qsos, cards); });
        if (o.signal == SIGKILL)
            ++kills;
        else
            ASSERT_EQ(o.status, 0) << "round " << rounds << ": " << read_file(dir + "/.stderr");

        const auto log = whole_records(read_file(dir + "/log3"), {qso_bytes});
        const auto phone_book = whole_records(read_file(dir + "/telefon2"), {card_bytes});
        ASSERT_TRUE(log) << "round " << rounds << ": log3 holds a record cut short or out of order";
        ASSERT_TRUE(phone_book) << "round " << rounds << ": telefon2 holds a card cut short or out of order";
        const int qsos_now = (*log)[0], cards_now = (*phone_book)[0];
        // Nothing lost from earlier runs, nothing more than this run stores.
        ASSERT_GE(qsos_now, qsos);
        ASSERT_LE(qsos_now, qsos + kPairsPerRun);
        ASSERT_GE(cards_now, cards);
        ASSERT_LE(cards_now, cards + kPairsPerRun);
        // Confirmed: the QSO's store tune started; the card's echo was on screen.
        const int qsos_confirmed = store_tunes_started(read_file(dir + "/.speaker"));
        ASSERT_GE(qsos_now, qsos + qsos_confirmed) << "round " << rounds << ": a confirmed QSO is missing";
        ASSERT_GT(cards_now, last_card_confirmed(dir + "/.screens"))
            << "round " << rounds << ": a confirmed card is missing";
        expect_reads_back(dir, qsos_now, cards_now);
        if (HasFatalFailure() || HasNonfatalFailure()) return;
        qsos = qsos_now;
        cards = cards_now;
        records_checked += qsos + cards;
    }
    EXPECT_GE(kills, kKillsWanted) << "only " << kills << " kills in " << rounds << " rounds within the time limit";
    std::printf(
        "[ kill test ] %d kills in %d rounds (a whole run %.0f ms); %lld records checked; "
        "files at %d QSOs and %d cards\n",
        kills, rounds, std::chrono::duration<double, std::milli>(full_run).count(), records_checked, qsos, cards);
}

// The records of a log as the import writes it: each an empty line, then
// its words on a line of their own; between them, and after the last, only
// runs of blanks (laid so that no record crosses a page boundary). Where
// each record starts in the log; false, with `why`, when the log holds
// anything else: a record cut short, or other bytes between records.
struct LogRecords {
    std::vector<std::string> lines;
    std::vector<std::size_t> starts;
};
bool records_of(const std::string& log, LogRecords& out, std::string& why) {
    out = {};
    for (std::size_t at = 0;;) {
        while (at < log.size() && log[at] == ' ') ++at;
        if (at == log.size()) return true;
        if (log.compare(at, 2, "\r\n") != 0) {
            why = "not a record nor blanks at byte " + std::to_string(at);
            return false;
        }
        const std::size_t end = log.find("\r\n", at + 2);
        if (end == std::string::npos) {
            why = "a record cut short at byte " + std::to_string(at);
            return false;
        }
        out.starts.push_back(at);
        out.lines.push_back(log.substr(at, end + 2 - at));
        at = end + 2;
    }
}

TEST(Robustness, AnImportKilledAtAnyMomentLeavesWholeRecordsAndARunAgainCompletesIt) {
    constexpr int kQsos = 25000;  // three batches: two full, one of 5,000
    constexpr int kKills = 25;
    karven_test::Sandbox sb;
    const std::string dir = sb.dir();
    std::string adif = "<ADIF_VER:5>3.1.4 <EOH>\n";
    for (int n = 0; n < kQsos; ++n) {
        const std::string call = "K" + std::to_string(n) + "X";
        char time[5];
        std::snprintf(time, sizeof time, "%02d%02d", n / 60 % 24, n % 60);
        adif += "<CALL:" + std::to_string(call.size()) + ">" + call + " <QSO_DATE:8>19911221 <TIME_ON:4>" + time +
                " <FREQ:5>7.050 <MODE:2>CW <RST_SENT:3>599 <EOR>\n";
    }
    write_file(dir + "/in.adi", adif);
    auto import = [&] {
        return std::make_unique<karven_test::Karven>(dir, std::vector<std::string>{"adif-import", "in.adi"});
    };

    // The whole import once: the log it makes, and how long it takes.
    const auto t0 = Clock::now();
    ASSERT_EQ(import()->wait().status, 0) << read_file(dir + "/.stderr");
    const auto full_run = Clock::now() - t0;
    LogRecords whole;
    std::string why;
    ASSERT_TRUE(records_of(read_file(dir + "/log3"), whole, why)) << why;
    ASSERT_EQ(whole.lines.size(), std::size_t{kQsos});
    // No record crosses a page boundary: a write the kernel cuts there
    // leaves whole records only.
    for (std::size_t i = 0; i < whole.lines.size(); ++i)
        ASSERT_EQ(whole.starts[i] / core::kPageSize, (whole.starts[i] + whole.lines[i].size() - 1) / core::kPageSize)
            << "record " << i;

    robustness::KillMoments moments(full_run, 20240602);
    int kills = 0;
    for (int round = 1; kills < kKills && round <= 4 * kKills; ++round) {
        fs::remove(dir + "/log3");
        if (moments.kill_run(import).signal == SIGKILL) ++kills;
        // Whole records in their order: the batches written before the kill,
        // and of the one being written at most its first pages.
        LogRecords left;
        ASSERT_TRUE(records_of(read_file(dir + "/log3"), left, why)) << "round " << round << ": " << why;
        const std::size_t records = left.lines.size();
        ASSERT_LE(records, whole.lines.size()) << "round " << round;
        ASSERT_TRUE(std::equal(left.lines.begin(), left.lines.end(), whole.lines.begin())) << "round " << round;
        // Run again: what is missing is appended, nothing twice.
        ASSERT_EQ(import()->wait().status, 0) << read_file(dir + "/.stderr");
        LogRecords again;
        ASSERT_TRUE(records_of(read_file(dir + "/log3"), again, why)) << "round " << round << ": " << why;
        ASSERT_EQ(again.lines, whole.lines) << "round " << round;
        EXPECT_NE(read_file(dir + "/.stdout")
                      .find(std::to_string(kQsos - records) + " QSOs appended to log3, " + std::to_string(records) +
                            " duplicates skipped"),
                  std::string::npos)
            << read_file(dir + "/.stdout");
    }
    EXPECT_GE(kills, kKills);
}

}  // namespace
