#pragma once
// Work on the parts of a file ahead of the one thread that takes it in
// order: helper threads take the next part each, work on it in a buffer of
// their own that they reuse, and leave the result in a slot, at most
// kSlots parts ahead of the taker. The search's pass (word_scan.cpp) and
// karven check (cli/data_check.cpp) go through long files this way.
//
// What it promises: work(i, buffer) is called once for each part i below
// the count, on a helper thread, with a buffer of the size asked for;
// take(i), for i = 0, 1, … in order on the taking thread, waits for part
// i's result. stop() (and the destructor) returns once every helper has
// left the work, their current part done; parts not yet begun are not
// worked on.
//
// The helpers are the process's own (PartHelpers): started on the first
// long file and kept, waiting, to the end of the process, so that a pass
// pays neither their start nor their end. One PartsAhead has them at a
// time; another one started meanwhile, on any thread, waits for them.
// Memory: one buffer per helper (the largest asked for so far), kept with
// them, and kSlots results.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>

namespace core {

// The helper threads, made once. begin() hands each of them the same task
// with its buffer and returns; finish() waits until every one is done with
// it. The caller holds the lock from before begin() to after finish().
class PartHelpers {
public:
    // Reading in parallel gains up to about eight threads here; more only
    // wait on one another for the memory.
    static constexpr std::size_t kMostThreads = 7;
    using Task = std::function<void(char* buffer)>;

    // Made on first use, never taken down: the helpers wait for work to
    // the end of the process.
    static PartHelpers& get();
    std::mutex& lock() { return lock_; }
    void begin(std::size_t buffer_size, const Task* task);
    void finish();

private:
    PartHelpers();
    void run(std::size_t index, std::uint64_t seen);  // from the round after `seen`
    std::mutex lock_;
    std::size_t count_ = 0;  // as many as the processor has cores but one (at least one, at most kMostThreads)
    const Task* task_ = nullptr;
    char* buffers_[kMostThreads] = {};
    std::size_t buffer_size_ = 0;
    bool made_ = false;                    // the threads
    std::atomic<std::uint64_t> round_{0};  // one more for every begin()
    std::atomic<std::size_t> busy_{0};     // helpers still on the round's task
};

template <class Result>
class PartsAhead {
public:
    static constexpr std::size_t kSlots = 2 * PartHelpers::kMostThreads;
    using Work = std::function<Result(std::uint64_t part, char* buffer)>;

    PartsAhead() = default;
    PartsAhead(const PartsAhead&) = delete;
    PartsAhead& operator=(const PartsAhead&) = delete;
    ~PartsAhead() { stop(); }

    void start(std::uint64_t parts, std::size_t buffer_size, Work work) {
        parts_ = parts;
        work_ = std::move(work);
        PartHelpers& helpers = PartHelpers::get();
        held_ = std::unique_lock<std::mutex>(helpers.lock());
        helpers.begin(buffer_size, &task_);
    }
    std::uint64_t parts() const { return parts_; }

    // The result of part i, when it is there.
    Result take(std::uint64_t i) {
        Slot& slot = slots_[i % kSlots];
        for (std::uint64_t v = slot.ready.load(std::memory_order_acquire); v != i + 1;
             v = slot.ready.load(std::memory_order_acquire))
            slot.ready.wait(v, std::memory_order_acquire);
        Result r = std::move(slot.result);
        taken_.store(i + 1, std::memory_order_release);
        taken_.notify_all();
        return r;
    }

    void stop() {
        if (!held_.owns_lock()) return;
        stop_.store(true);
        taken_.store(~std::uint64_t{0} / 2, std::memory_order_release);
        taken_.notify_all();
        PartHelpers::get().finish();
        held_.unlock();
    }

private:
    struct Slot {
        std::atomic<std::uint64_t> ready{0};  // i + 1 when it holds the result of part i
        Result result{};
    };
    // What each helper does with its buffer: the next part, until none is left.
    void run(char* buf) {
        for (;;) {
            const std::uint64_t i = next_.fetch_add(1);
            if (i >= parts_) return;
            for (std::uint64_t t = taken_.load(std::memory_order_acquire); t + kSlots <= i;
                 t = taken_.load(std::memory_order_acquire))
                taken_.wait(t, std::memory_order_acquire);
            if (stop_.load()) return;
            Result r = work_(i, buf);
            Slot& slot = slots_[i % kSlots];
            slot.result = std::move(r);
            slot.ready.store(i + 1, std::memory_order_release);
            slot.ready.notify_all();
        }
    }
    std::uint64_t parts_ = 0;
    Work work_;
    const PartHelpers::Task task_{[this](char* buf) { run(buf); }};
    Slot slots_[kSlots];
    std::atomic<std::uint64_t> next_{0}, taken_{0};
    std::atomic<bool> stop_{false};
    std::unique_lock<std::mutex> held_;
};

}  // namespace core
