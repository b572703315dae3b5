#pragma once
// The lock the writers of one data file take turns with: an exclusive
// advisory lock (flock) on the file, taken by the file's one store
// (records/data_store.h) around each append, and by an import around its
// whole run when it reads a file that never makes it wait. Who holds it, as
// far as the system tells (/proc/locks), for the waiting writer to say.

#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>

namespace core {

// flock(LOCK_EX | LOCK_NB) on `fd`, begun again after a signal.
enum class Lock {
    Taken,   // also on a file system that keeps no locks: nobody can hold one
    Held,    // another open file holds it
    Failed,  // errno says why
};
Lock try_lock(int fd);
void unlock(int fd);

// The process that holds the lock on the file open on `fd`: its id and its
// command name (/proc/PID/comm). Nothing when it cannot be known: no
// /proc, a holder in another pid namespace, a holder already gone (the
// lock then belongs to a process that inherited the descriptor).
struct LockHolder {
    pid_t pid = 0;
    std::string command;
    // "process 1234 (flock)"
    std::string text() const;
};
std::optional<LockHolder> lock_holder(int fd);
// "process 1234 (flock)", or `unknown` when nobody is known.
std::string holder_text(const std::optional<LockHolder>& holder, const char* unknown = "another program");

// What a writer does each time it finds the lock held by another: given who
// holds it (as lock_holder() tells), it lets some time pass (its own choice:
// a slice of the screen's wait, a look at a stop) and gives true to try
// again, false to give up.
using LockWait = std::function<bool(const std::optional<LockHolder>& holder)>;

}  // namespace core
