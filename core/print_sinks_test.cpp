// What a print command says is kept with its job, but only what a message
// can use: a command that talks without end costs no memory.

#include "core/print_sinks.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

// The most bytes that any file this process holds open in memory (a
// memfd, what a command's output would be kept in) has held meanwhile.
class HeldInMemory {
public:
    HeldInMemory()
        : watcher_([this] {
              while (!stop_) {
                  std::error_code ec;
                  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
                      if (std::filesystem::read_symlink(e.path(), ec).string().rfind("/memfd:", 0) != 0) continue;
                      struct stat st {};
                      if (::stat(e.path().c_str(), &st) == 0 && st.st_size > most_) most_ = st.st_size;
                  }
                  std::this_thread::sleep_for(1ms);
              }
          }) {}
    ~HeldInMemory() { stop(); }
    long long stop() {
        stop_ = true;
        if (watcher_.joinable()) watcher_.join();
        return most_;
    }

private:
    std::atomic<bool> stop_{false};
    std::atomic<long long> most_{0};
    std::thread watcher_;
};

TEST(PrintSinks, WhatACommandSaysIsKeptOnlyAsFarAsTheMessageUsesIt) {
    std::signal(SIGPIPE, SIG_IGN);  // as the program runs
    // 100 MB said, the job read, status 0; then a command that never
    // stops talking, stopped at the time limit.
    core::CommandJobSink talker("cat >/dev/null; yes | head -c 100000000", 20s);
    HeldInMemory held;
    std::string reason;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(talker.deliver("QSL\f", reason)) << reason;
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_LT(held.stop(), 1 << 20) << "the command's output kept whole";
    EXPECT_EQ(said.rfind("karven: the print command said: y y y", 0), 0u) << said.substr(0, 200);
    EXPECT_LT(said.size(), 400u);

    core::CommandJobSink endless("cat >/dev/null; exec yes", 500ms);
    EXPECT_FALSE(endless.deliver("QSL\f", reason));
    EXPECT_EQ(reason.rfind("the command did not end within 500 ms and was stopped; it said: y y y", 0), 0u) << reason;
    EXPECT_LT(reason.size(), 400u);
}

}  // namespace
