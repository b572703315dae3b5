/*
 * Passes lines from the caller to a background thread through a bounded queue, so a blocked write
 * holds up that thread alone. The queue, its counters and its flags are in a state owned by both
 * the object and the thread, guarded by one mutex, with one condition variable signalling changes
 * both ways. finish ends the exchange, and lines given after it are ignored.
 */
#include "cli/line_writer.h"

#include <condition_variable>
#include <deque>
#include <mutex>

#include "core/file_io.h"

namespace cli {

struct LineWriter::Shared {
    explicit Shared(int descriptor) : fd(descriptor) {}
    const int fd;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::string> lines;
    std::size_t bytes = 0;    // waiting in `lines`
    bool writing = false;     // the thread has lines in hand
    bool finishing = false;   // no more lines come
    bool gone = false;        // the reader has gone: lines are dropped
    std::size_t dropped = 0;  // for a reader that did not read
};

LineWriter::LineWriter(int fd) : shared_(std::make_shared<Shared>(fd)) {
    // The thread holds its own shared_ptr, so the state outlives the writer when finish detaches
    // the thread.
    thread_ = std::thread([shared = shared_] {
        std::unique_lock lock(shared->mutex);
        for (;;) {
            shared->changed.wait(lock, [&] { return !shared->lines.empty() || shared->finishing; });
            if (shared->lines.empty()) return;
            std::string out;
            for (const std::string& line : shared->lines) out += line;
            shared->lines.clear();
            shared->bytes = 0;
            shared->writing = true;
            // Unlocked while writing, or write() would block with the reader.
            lock.unlock();
            const int err = core::write_all(shared->fd, out);
            lock.lock();
            shared->writing = false;
            if (err != 0) shared->gone = true;
            shared->changed.notify_all();
        }
    });
}

LineWriter::~LineWriter() { finish(std::chrono::milliseconds(0)); }

void LineWriter::write(std::string line) {
    const std::lock_guard lock(shared_->mutex);
    if (shared_->gone || shared_->finishing) return;
    // Counts only queued bytes; a batch the thread has taken is no longer included.
    if (shared_->bytes + line.size() > kMostWaiting) {
        ++shared_->dropped;
        return;
    }
    shared_->bytes += line.size();
    shared_->lines.push_back(std::move(line));
    shared_->changed.notify_all();
}

std::size_t LineWriter::finish(std::chrono::milliseconds limit) {
    // Already finished, as when the destructor follows an explicit finish.
    if (!thread_.joinable()) return shared_->dropped;
    std::unique_lock lock(shared_->mutex);
    const bool out = shared_->changed.wait_for(
        lock, limit, [&] { return shared_->gone || (shared_->lines.empty() && !shared_->writing); });
    shared_->finishing = true;
    if (!out) shared_->dropped += shared_->lines.size();
    shared_->changed.notify_all();
    const std::size_t dropped = shared_->dropped;
    lock.unlock();
    if (out)
        thread_.join();
    else
        thread_.detach();  // held by a reader that does not read: it ends with the process
    return dropped;
}

}  // namespace cli
