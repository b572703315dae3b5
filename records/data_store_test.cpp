// The one store of a data file against another program holding its lock
// (flock(1), a process of the test's): it never blocks, asks its caller at
// each try with who holds the lock, writes nothing when told to give up,
// and appends the moment the lock is free.
#include "records/data_store.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/karven_run.h"
#include "tests/support/robustness_support.h"

namespace {

TEST(DataStore, AHeldLockIsWaitedForAsTheCallerSaysAndItsHolderNamed) {
    karven_test::Sandbox box;
    box.write_file("log3", "before\r\n");
    records::DataStore store(box.path("log3"));
    ASSERT_TRUE(store.open());
    robustness::LockHolder other(box.path("log3"));
    ASSERT_TRUE(other.holding());

    // Told to give up at once: nothing written.
    std::vector<std::optional<core::LockHolder>> seen;
    const core::LockWait give_up = [&](const std::optional<core::LockHolder>& h) {
        seen.push_back(h);
        return false;
    };
    EXPECT_EQ(store.append("lost\r\n", give_up), records::DataStore::Outcome::Stopped);
    EXPECT_EQ(box.read_file("log3"), "before\r\n");
    ASSERT_EQ(seen.size(), 1u);
    ASSERT_TRUE(seen[0].has_value()) << "the holder was not found in /proc/locks";
    EXPECT_EQ(seen[0]->pid, other.pid());
    EXPECT_EQ(seen[0]->command, "flock");
    EXPECT_EQ(seen[0]->text(), "process " + std::to_string(other.pid()) + " (flock)");

    // Waited for: the holder goes on the third try, and the record follows.
    int tries = 0;
    const core::LockWait wait = [&](const std::optional<core::LockHolder>&) {
        if (++tries == 3) other.stop();
        return true;
    };
    EXPECT_EQ(store.append("after\r\n", wait), records::DataStore::Outcome::Stored);
    EXPECT_EQ(tries, 3);
    EXPECT_EQ(box.read_file("log3"), "before\r\nafter\r\n");
    // No wait at all when nobody holds it.
    EXPECT_EQ(store.append("again\r\n", give_up), records::DataStore::Outcome::Stored);
    EXPECT_EQ(seen.size(), 1u);
}

// A lock held from the start of a writer's run to its end (an import of a
// regular file): its appends take turns with nobody, and another store
// waits until it is given back.
TEST(DataStore, AHeldStoreKeepsTheLockUntilReleased) {
    karven_test::Sandbox box;
    records::DataStore first(box.path("log3")), second(box.path("log3"));
    const core::LockWait never = [](const std::optional<core::LockHolder>&) { return false; };
    ASSERT_EQ(first.hold(never), records::DataStore::Outcome::Stored);
    EXPECT_EQ(first.append("a\r\n", never), records::DataStore::Outcome::Stored);
    EXPECT_EQ(second.append("b\r\n", never), records::DataStore::Outcome::Stopped);
    EXPECT_EQ(first.append("c\r\n", never), records::DataStore::Outcome::Stored);
    first.release();
    EXPECT_EQ(second.append("d\r\n", never), records::DataStore::Outcome::Stored);
    EXPECT_EQ(box.read_file("log3"), "a\r\nc\r\nd\r\n");
}

}  // namespace
