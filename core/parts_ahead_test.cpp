// The helpers that work ahead of a taker: the process's one set of threads
// goes from one PartsAhead to the next, each with buffers of the size it
// asked for, one PartsAhead at a time, and one stopped early leaves them
// free for the next.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "core/parts_ahead.h"

namespace {

struct Seen {
    std::uint64_t part = 0;
    std::size_t thread_users = 0;  // PartsAhead running when this part was worked on
};

std::atomic<std::size_t> g_running{0};

// A pass over `parts` parts whose work fills the whole buffer it was given
// (under the sanitizers a buffer smaller than asked for fails) and returns
// its part; the taker takes `take` of them, then stops.
std::vector<Seen> pass(std::uint64_t parts, std::size_t buffer_size, std::uint64_t take = ~std::uint64_t{0}) {
    std::vector<Seen> seen;
    core::PartsAhead<Seen> ahead;
    ahead.start(parts, buffer_size, [&](std::uint64_t i, char* buf) {
        std::memset(buf, static_cast<int>(i & 0x7F), buffer_size);
        return Seen{i, g_running.load()};
    });
    ++g_running;
    for (std::uint64_t i = 0; i < parts && i < take; ++i) seen.push_back(ahead.take(i));
    --g_running;
    ahead.stop();
    return seen;
}

TEST(PartsAhead, OneSetOfHelpersServesPassAfterPassInOrder) {
    // Growing buffers, a pass cut short, and more parts than slots.
    const struct {
        std::uint64_t parts;
        std::size_t buffer_size;
        std::uint64_t take;
    } passes[] = {{3, 4096, ~0u}, {200, 64 * 1024, ~0u}, {500, 300 * 1024, 5}, {100, 16, ~0u}, {1000, 1024, ~0u}};
    for (const auto& p : passes) {
        const std::vector<Seen> seen = pass(p.parts, p.buffer_size, p.take);
        ASSERT_EQ(seen.size(), std::min(p.parts, p.take)) << p.parts << " parts";
        for (std::uint64_t i = 0; i < seen.size(); ++i) ASSERT_EQ(seen[i].part, i) << p.parts << " parts";
    }
}

TEST(PartsAhead, PassesOnTwoThreadsTakeTheHelpersInTurn) {
    std::vector<Seen> a, b;
    std::thread other([&] { a = pass(400, 8192); });
    b = pass(400, 8192);
    other.join();
    ASSERT_EQ(a.size(), 400u);
    ASSERT_EQ(b.size(), 400u);
    for (std::uint64_t i = 0; i < 400; ++i) {
        EXPECT_EQ(a[i].part, i);
        EXPECT_EQ(b[i].part, i);
        // Only the pass that has the helpers is taking while they work.
        EXPECT_LE(a[i].thread_users, 1u);
        EXPECT_LE(b[i].thread_users, 1u);
    }
}

}  // namespace
