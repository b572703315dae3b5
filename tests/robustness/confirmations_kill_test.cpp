// The confirmations file killed at any moment, as the kill test does the
// log: the program writes it while the test kills it with SIGKILL at
// random moments. An import that files a LoTW report's confirmations
// leaves whole lines only, those of a whole run in their order, and a run
// again completes it; a rewrite (a mark taken away) leaves the old file or
// the new one, each whole, and nothing else at its name.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/karven_run.h"
#include "tests/support/launcher.h"
#include "tests/support/robustness_support.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using robustness::read_file;
using robustness::write_file;

std::string call_of(int n) { return "K" + std::to_string(n) + "X"; }

std::string hhmm(int n, const char* between = "") {
    char text[8];
    std::snprintf(text, sizeof text, "%02d%s%02d", n / 60 % 24, between, n % 60);
    return text;
}

std::string field(const std::string& name, const std::string& value) {
    return "<" + name + ":" + std::to_string(value.size()) + ">" + value + " ";
}

// The lines of the file, or nullopt when one is not whole: a confirmation
// line ends with its CR LF, and only blanks lie between them (laid so
// that none crosses a page boundary).
std::optional<std::vector<std::string>> whole_lines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        while (at < text.size() && text[at] == ' ') ++at;
        if (at == text.size()) break;
        const std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos) return std::nullopt;
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

TEST(Robustness, AnImportOfConfirmationsKilledAtAnyMomentLeavesWholeLinesAndARunAgainCompletesIt) {
    constexpr int kQsos = 30000;  // three batches of the confirmations file
    constexpr int kKills = 20;
    karven_test::Sandbox sb;
    const std::string dir = sb.dir();
    std::string log;
    std::string report = "<PROGRAMID:4>LoTW <EOH>\n";
    for (int n = 0; n < kQsos; ++n) {
        log += "\r\n " + call_of(n) + " 21/12/91 " + hhmm(n, ":") + " 7.050000 CW 599 - - \r\n";
        report += field("CALL", call_of(n)) + field("QSO_DATE", "19911221") + field("TIME_ON", hhmm(n) + "00") +
                  field("BAND", "40M") + field("MODE", "CW") + field("QSL_RCVD", "Y") + field("QSLRDATE", "19920110") +
                  "<EOR>\n";
    }
    write_file(dir + "/log3", log);
    write_file(dir + "/lotw.adi", report);
    auto import = [&] {
        return std::make_unique<karven_test::Karven>(dir, std::vector<std::string>{"adif-import", "lotw.adi"});
    };

    const auto t0 = Clock::now();
    ASSERT_EQ(import()->wait().status, 0) << read_file(dir + "/.stderr");
    const auto full_run = Clock::now() - t0;
    const std::optional<std::vector<std::string>> whole = whole_lines(read_file(dir + "/qsl1"));
    ASSERT_TRUE(whole);
    ASSERT_EQ(whole->size(), std::size_t{kQsos});

    robustness::KillMoments moments(full_run, 20240603);
    int kills = 0;
    for (int round = 1; kills < kKills && round <= 4 * kKills; ++round) {
        fs::remove(dir + "/qsl1");
        if (moments.kill_run(import).signal == SIGKILL) ++kills;
        const std::optional<std::vector<std::string>> left = whole_lines(read_file(dir + "/qsl1"));
        ASSERT_TRUE(left) << "round " << round << ": a line cut short";
        ASSERT_LE(left->size(), whole->size()) << "round " << round;
        ASSERT_TRUE(std::equal(left->begin(), left->end(), whole->begin())) << "round " << round;
        ASSERT_EQ(read_file(dir + "/log3"), log) << "round " << round;
        // Again: what is missing, nothing twice.
        ASSERT_EQ(import()->wait().status, 0) << read_file(dir + "/.stderr");
        ASSERT_EQ(whole_lines(read_file(dir + "/qsl1")), whole) << "round " << round;
    }
    EXPECT_GE(kills, kKills);
}

TEST(Robustness, ARewriteOfConfirmationsKilledAtAnyMomentLeavesTheOldFileOrTheNew) {
    constexpr int kLines = 150000;  // some megabytes: a rewrite long enough to be cut
    constexpr int kKills = 25;
    karven_test::Sandbox sb;
    const std::string dir = sb.dir();
    write_file(dir + "/log3", "\r\n W1AW 21/12/91 10:40 7.050000 CW 599 - - \r\n");
    std::string old;
    for (int n = 0; n < kLines; ++n)
        old +=
            call_of(n) + " 1991-12-" + std::to_string(10 + n % 20) + " " + hhmm(n, ":") + " 40m CW lotw 1992-01-10\r\n";
    old += "W1AW 1991-12-21 10:40 40m CW paper 1992-01-11\r\n";
    const std::string after =
        old.substr(0, old.size() - std::string("W1AW 1991-12-21 10:40 40m CW paper 1992-01-11\r\n").size());
    auto undo = [&] {
        return std::make_unique<karven_test::Karven>(
            dir, std::vector<std::string>{"qsl", "--received", "W1AW", "21/12/91", "--undo"});
    };
    write_file(dir + "/qsl1", old);
    const auto t0 = Clock::now();
    ASSERT_EQ(undo()->wait().status, 0) << read_file(dir + "/.stderr");
    const auto full_run = Clock::now() - t0;
    ASSERT_EQ(read_file(dir + "/qsl1"), after);

    // The moments from the run's second half, where the rewrite is (the
    // first is the program's start and its look at the log).
    robustness::KillMoments moments(full_run, 20240604, 0.5);
    int kills = 0, olds = 0, news = 0, midway = 0;
    for (int round = 1; kills < kKills && round <= 4 * kKills; ++round) {
        write_file(dir + "/qsl1", old);
        const bool killed = moments.kill_run(undo).signal == SIGKILL;
        kills += killed;
        const std::string now = read_file(dir + "/qsl1");
        ASSERT_TRUE(now == old || now == after) << "round " << round << ": " << now.size() << " bytes";
        if (killed) (now == old ? olds : news) += 1;
        // What a killed rewrite leaves beside it is no file of the program's.
        for (const auto& e : fs::directory_iterator(dir)) {
            const std::string name = e.path().filename().string();
            if (name.starts_with(".qsl1.")) midway += fs::remove(e.path());
        }
    }
    EXPECT_GE(kills, kKills);
    std::printf(
        "[ confirmations kill test ] %d kills (%d while the new file was written): %d left the old file, "
        "%d the new\n",
        kills, midway, olds, news);
}

}  // namespace
