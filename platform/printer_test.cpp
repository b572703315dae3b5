#include "platform/printer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "core/print_sinks.h"

namespace pc {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A sink that keeps the jobs and fails those it is told to.
class FakeSink final : public core::PrintJobSink {
public:
    std::vector<std::string> jobs;
    std::vector<bool> results;  // one per job to come; true once used up
    bool deliver(std::string_view job, std::string& reason) override {
        jobs.emplace_back(job);
        const bool ok = jobs.size() > results.size() || results[jobs.size() - 1];
        if (!ok) reason = "out of paper";
        return ok;
    }
};

struct TempDir {
    fs::path dir = fs::temp_directory_path() / ("karven-printer-" + std::to_string(::getpid()));
    TempDir() { fs::create_directories(dir); }
    ~TempDir() { fs::remove_all(dir); }
    std::string path(const char* name) const { return (dir / name).string(); }
};

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(Printer, CutsTheStreamIntoJobsAtFormFeedsAndSendsTheRestAtTheEnd) {
    auto sink = std::make_shared<FakeSink>();
    std::vector<bool> states;
    {
        Printer p(sink, "fake");
        p.set_state_listener([&](bool ok, std::string_view) { states.push_back(ok); });
        p.write(
            "\x1b"
            "E");
        p.write("one\fthree");  // a job ends inside a write
        EXPECT_EQ(sink->jobs, (std::vector<std::string>{"\x1b"
                                                        "Eone\f"}));
        p.write("\f\ftail");  // an empty job of a form feed alone is still a page
        EXPECT_EQ(sink->jobs.size(), 3u);
        p.finish();
        p.finish();  // once only
    }
    EXPECT_EQ(sink->jobs, (std::vector<std::string>{"\x1b"
                                                    "Eone\f",
                                                    "three\f", "\f", "tail"}));
    EXPECT_EQ(states, (std::vector<bool>{true, true, true, true}));
}

// A failed job goes to the fallback file and is told; the next job tries
// the sink again, and a good one clears the failure.
TEST(Printer, AFailedJobIsKeptAndTheNextTriesAgain) {
    TempDir t;
    auto sink = std::make_shared<FakeSink>();
    sink->results = {false, false, true};
    std::vector<std::string> told;
    Printer p(sink, "|lp", t.path("prn"));
    p.set_state_listener([&](bool ok, std::string_view why) { told.push_back(ok ? "ok" : std::string(why)); });
    p.write("first\fsecond\fthird\f");
    EXPECT_EQ(sink->jobs.size(), 3u);
    EXPECT_EQ(slurp(t.path("prn")), "first\fsecond\f");
    EXPECT_EQ(told, (std::vector<std::string>{"|lp: out of paper (kept in " + t.path("prn") + ")",
                                              "|lp: out of paper (kept in " + t.path("prn") + ")", "ok"}));
}

// A sink that holds each job until the test lets it go, and notes on which
// thread and with what time each job came.
class GateSink final : public core::PrintJobSink {
public:
    std::mutex m;
    std::condition_variable cv;
    int let_go = 0;  // jobs the test lets through
    std::vector<std::string> jobs;
    std::vector<int> times;  // job_time().second of each
    std::vector<std::thread::id> threads;
    const Printer* printer = nullptr;
    bool deliver(std::string_view job, std::string&) override {
        std::unique_lock lock(m);
        jobs.emplace_back(job);
        times.push_back(printer->job_time().second);
        threads.push_back(std::this_thread::get_id());
        cv.notify_all();
        cv.wait(lock, [&] { return let_go >= static_cast<int>(jobs.size()); });
        return true;
    }
    void wait_for_jobs(std::size_t n) {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return jobs.size() >= n; });
    }
    void release(int n) {
        const std::lock_guard lock(m);
        let_go = n;
        cv.notify_all();
    }
};

// In the background a write never waits for the printer: the jobs go one
// by one, in order, each with the time it was cut, on a thread of their
// own; finish() waits for them.
TEST(Printer, InTheBackgroundWritesNeverWaitAndJobsGoInOrder) {
    auto sink = std::make_shared<GateSink>();
    std::vector<bool> states;
    int clock = 0;
    {
        Printer p(sink, "slow", kPrinterFallback, PrintDelivery{.in_background = true});
        sink->printer = &p;
        p.set_clock([&] { return core::CivilTime{1994, 1, 1, 0, 0, ++clock}; });
        p.set_state_listener([&](bool ok, std::string_view) { states.push_back(ok); });
        p.write("onetwo");
        sink->wait_for_jobs(1);  // the first is held at the printer, and still:
        p.write("threetail");
        EXPECT_EQ(clock, 3);
        sink->release(4);
        p.finish();
        EXPECT_EQ(sink->jobs, (std::vector<std::string>{"one", "two", "three", "tail"}));
    }
    EXPECT_EQ(sink->times, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(states, (std::vector<bool>{true, true, true, true}));
    ASSERT_EQ(sink->threads.size(), 4u);
    EXPECT_NE(sink->threads[0], std::this_thread::get_id());
}

// A printer still busy when the program ends is waited for at most
// exit_wait: the job it holds ends with it, and the jobs not begun by then
// are kept in the fallback file, in order.
TEST(Printer, AtTheEndJobsNotBegunInTimeAreKeptInTheFallback) {
    TempDir t;
    auto sink = std::make_shared<GateSink>();
    std::vector<std::string> told;
    Printer p(sink, "|lp", t.path("prn"), PrintDelivery{.in_background = true, .exit_wait = 50ms});
    sink->printer = &p;
    p.set_state_listener([&](bool ok, std::string_view why) { told.push_back(ok ? "ok" : std::string(why)); });
    p.write("firstsecondthird");
    sink->wait_for_jobs(1);
    std::thread releaser([&] {
        std::this_thread::sleep_for(200ms);  // the sink's own time limit, as it were
        sink->release(1);
    });
    p.finish();
    releaser.join();
    EXPECT_EQ(sink->jobs, (std::vector<std::string>{"first"}));
    EXPECT_EQ(slurp(t.path("prn")), "secondthird");
    const std::string kept = "|lp: the program ended before the job could be sent (kept in " + t.path("prn") + ")";
    EXPECT_EQ(told, (std::vector<std::string>{"ok", kept, kept}));
}

TEST(PrintSinks, CommandsAreJudgedByHowTheyEnd) {
    std::signal(SIGPIPE, SIG_IGN);  // as the program runs
    TempDir t;
    struct Case {
        std::string command;
        bool ok;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"cat > " + t.path("out"), true, ""},
        {"cat >/dev/null; exit 3", false, "the command exited with status 3"},
        {"kill -9 $$", false, "the command was ended by signal 9"},
        {"exec sleep 600", false, "the command did not end within 300 ms and was stopped"},
        {"exec 0<&-; sleep 0.2", false, "the command did not read the whole job: its reader has gone (broken pipe)"},
    };
    const std::string job(200000, 'j');  // more than a pipe holds
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        core::CommandJobSink sink(c.command, 300ms);
        std::string reason;
        EXPECT_EQ(sink.deliver(job, reason), c.ok);
        EXPECT_EQ(reason, c.reason);
    }
    EXPECT_EQ(slurp(t.path("out")), job);
}

TEST(PrintSinks, APathThatTakesNothingFailsWithoutBlocking) {
    std::signal(SIGPIPE, SIG_IGN);
    TempDir t;
    ASSERT_EQ(::mkfifo(t.path("fifo").c_str(), 0644), 0);
    std::string reason;
    EXPECT_FALSE(core::PathJobSink(t.path("fifo"), 300ms).deliver("job\f", reason));
    EXPECT_EQ(reason, "nothing is reading it");
    EXPECT_FALSE(core::PathJobSink("/dev/full").deliver("job\f", reason));
    EXPECT_EQ(reason, "No space left on device");
    EXPECT_TRUE(core::PathJobSink(t.path("file")).deliver("job\f", reason));
    EXPECT_TRUE(core::PathJobSink(t.path("file")).deliver("two\f", reason));
    EXPECT_EQ(slurp(t.path("file")), "job\ftwo\f");
}

}  // namespace
}  // namespace pc
