/*
 * Callers link their own Read objects into one list under a mutex, so queueing allocates nothing.
 * A detached thread unlinks the head, reads with the mutex free, then takes it again to set done_.
 * wait() sleeps until that flag is set, and returns at once for a Read never begun.
 */
#include "core/read_ahead.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "core/file_io.h"

namespace core {

namespace {

// The Reads begun and not yet taken, oldest first.
struct Queue {
    std::mutex lock;
    std::condition_variable begun, done;
    ReadAhead::Read* first = nullptr;
    ReadAhead::Read* last = nullptr;
    bool made = false;  // the thread
    bool idle = false;  // it waits for a Read
};

Queue& queue() {
    static Queue* const q = new Queue;  // never taken down: its thread waits to the end
    return *q;
}

// Runs without the mutex, so the caller must not touch the Read's fields before wait() returns.
void perform(ReadAhead::Read& read) {
    read.asked = std::chrono::steady_clock::now();
    read.known = ::fstat(read.fd, &read.st) == 0;
    read.got = read_aligned(read.fd, read.buf, read.want, read.offset);
}

}  // namespace

void ReadAhead::begin(Read& read) {
    Queue& q = queue();
    std::unique_lock<std::mutex> held(q.lock);
    read.done_ = false;
    read.waited_ = false;
    read.next_ = nullptr;
    if (!q.made) {
        try {
            std::thread([&q] {
                std::unique_lock<std::mutex> lock(q.lock);
                for (;;) {
                    q.idle = true;
                    q.begun.wait(lock, [&] { return q.first != nullptr; });
                    q.idle = false;
                    Read& r = *q.first;
                    q.first = r.next_;
                    if (q.first == nullptr) q.last = nullptr;
                    lock.unlock();
                    perform(r);
                    lock.lock();
                    r.done_ = true;
                    // Still under the mutex: once it is released, wait() can return and the caller
                    // may destroy r.
                    if (r.waited_) q.done.notify_all();
                }
            }).detach();
            q.made = true;
        } catch (const std::system_error&) {
            held.unlock();  // no thread: the read now, and the next Read tries again
            perform(read);
            read.done_ = true;
            return;
        }
    }
    (q.last ? q.last->next_ : q.first) = &read;
    q.last = &read;
    // A busy or just made thread tests the list before it sleeps, so it needs no notify.
    const bool wake = q.idle;
    held.unlock();
    if (wake) q.begun.notify_one();
}

void ReadAhead::wait(Read& read) {
    Queue& q = queue();
    std::unique_lock<std::mutex> held(q.lock);
    // Set under the mutex, so the thread either sees it and notifies, or has already set done_.
    read.waited_ = true;
    q.done.wait(held, [&] { return read.done_; });
}

}  // namespace core
