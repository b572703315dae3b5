#pragma once
// Work on the parts of a file ahead of the one thread that takes it in
// order: helper threads take the next part each, work on it in a buffer of
// their own that they reuse, and leave the result in a slot, at most
// kSlots parts ahead of the taker. The taker, when the part it wants next
// is not done yet, takes the next one not begun itself, in a buffer of its
// own, so it waits only at the end of the pass. The search's pass
// (word_scan.cpp) and karven check (cli/data_check.cpp) go through long
// files this way.
//
// What it promises: work(i, buffer) is called once for each part i below
// the count, on a helper thread or the taker's, with a buffer of the size
// asked for, aligned to core::kReadAlign; take(i), for i = 0, 1, … in
// order on the taking thread, waits for part i's result. stop() (and the
// destructor) returns once every helper has left the work, their current
// part done; parts not yet begun are not worked on.
//
// Nothing is woken for a part handed over: a part is claimed with one
// atomic step and its result left in its slot. Only a thread that finds
// nothing to do sleeps (the taker at the end of the pass, a helper kSlots
// parts ahead), and it is woken by the one that has something for it.
//
// The helpers are the process's own (PartHelpers): started on the first
// long file and kept, waiting, to the end of the process, so that a pass
// pays neither their start nor their end; when none can be made, the
// taker works alone (and the next pass tries again). One PartsAhead has them at a
// time; another one started meanwhile, on any thread, waits for them.
// Memory: one buffer per helper and one for the taker (the largest asked
// for so far), kept with them, and kSlots results.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>

#include "core/file_io.h"

namespace core {

// The helper threads, made once. begin() hands each of them the same task
// with its buffer and returns; finish() waits until every one is done with
// it. The caller holds the lock from before begin() to after finish().
class PartHelpers {
public:
    // Reading in parallel gains up to about eight threads here (the
    // helpers and the taker); more only wait on one another for the memory.
    static constexpr std::size_t kMostThreads = 7;
    using Task = std::function<void(char* buffer)>;

    // Made on first use, never taken down: the helpers wait for work to
    // the end of the process.
    static PartHelpers& get();
    std::mutex& lock() { return lock_; }
    void begin(std::size_t buffer_size, const Task* task);
    void finish();
    // The taker's buffer, of the size the last begin() asked for.
    char* taker_buffer() { return buffers_[kMostThreads].get(); }

private:
    PartHelpers();
    void run(std::size_t index, std::uint64_t seen);  // from the round after `seen`
    std::mutex lock_;
    std::size_t count_ = 0;  // as many as the processor has cores but one (at least one, at most kMostThreads)
    const Task* task_ = nullptr;
    AlignedBytes buffers_[kMostThreads + 1];  // the helpers', then the taker's
    std::size_t buffer_size_ = 0;
    bool made_ = false;                    // the threads
    std::atomic<std::uint64_t> round_{0};  // one more for every begin()
    std::atomic<std::size_t> busy_{0};     // helpers still on the round's task
};

// kSlots: how many parts ahead of the taker the helpers may go (results
// that hold much of their part take fewer).
template <class Result, std::size_t kSlots = 256>
class PartsAhead {
public:
    static_assert(kSlots >= 16 && kSlots % 8 == 0);
    static constexpr std::size_t kWakeEvery = kSlots / 8;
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
        own_ = helpers.taker_buffer();
    }
    std::uint64_t parts() const { return parts_; }

    // The result of part i, when it is there; meanwhile the taker works on
    // the next part none has begun.
    Result take(std::uint64_t i) {
        Slot& slot = slots_[i % kSlots];
        while (slot.ready.load(std::memory_order_acquire) != i + 1) {
            // A part below i + kSlots has a free slot: the ones before
            // i + 1 - kSlots are taken.
            std::uint64_t j = next_.load(std::memory_order_relaxed);
            while (j < parts_ && j < i + kSlots && !next_.compare_exchange_weak(j, j + 1)) {}
            if (j < parts_ && j < i + kSlots) {
                work_on(j, own_);
                continue;
            }
            std::unique_lock<std::mutex> lock(m_);
            taker_waits_for_.store(i + 1);
            woken_.wait(lock, [&] { return slot.ready.load() == i + 1; });
            taker_waits_for_.store(0);
        }
        Result r = std::move(slot.result);
        taken_.store(i + 1);
        // A helper that waits for a slot has a part kSlots ahead: waking
        // the waiting ones every kWakeEvery parts frees them in time.
        if ((i + 1) % kWakeEvery == 0) wake_waiting_helpers();
        return r;
    }

    void stop() {
        if (!held_.owns_lock()) return;
        stop_.store(true);
        taken_.store(~std::uint64_t{0} / 2);
        wake_waiting_helpers();
        PartHelpers::get().finish();
        held_.unlock();
    }

private:
    struct Slot {
        std::atomic<std::uint64_t> ready{0};  // i + 1 when it holds the result of part i
        Result result{};
    };
    // Part i into its slot; the taker woken when it waits for that one.
    void work_on(std::uint64_t i, char* buf) {
        Slot& slot = slots_[i % kSlots];
        slot.result = work_(i, buf);
        slot.ready.store(i + 1);
        // Whichever of the two stores comes first, the taker sees this
        // part ready or this helper sees it waiting (both sequentially
        // consistent); the lock keeps the wake-up from falling between its
        // look and its sleep.
        if (taker_waits_for_.load() == i + 1) {
            { const std::lock_guard<std::mutex> lock(m_); }
            woken_.notify_all();
        }
    }
    void wake_waiting_helpers() {
        if (helpers_waiting_.load() == 0) return;
        { const std::lock_guard<std::mutex> lock(m_); }
        woken_.notify_all();
    }
    // What each helper does with its buffer: the next part, until none is
    // left; a part kSlots ahead of the taker waits for a free slot.
    void run(char* buf) {
        for (;;) {
            const std::uint64_t i = next_.fetch_add(1);
            if (i >= parts_) return;
            if (i >= taken_.load() + kSlots) {
                std::unique_lock<std::mutex> lock(m_);
                helpers_waiting_.fetch_add(1);
                woken_.wait(lock, [&] { return i < taken_.load() + kSlots; });
                helpers_waiting_.fetch_sub(1);
            }
            if (stop_.load()) return;
            work_on(i, buf);
        }
    }
    std::uint64_t parts_ = 0;
    Work work_;
    const PartHelpers::Task task_{[this](char* buf) { run(buf); }};
    char* own_ = nullptr;
    Slot slots_[kSlots];
    std::atomic<std::uint64_t> next_{0}, taken_{0};
    std::atomic<bool> stop_{false};
    std::mutex m_;
    std::condition_variable woken_;                  // for the taker and the helpers that wait
    std::atomic<std::uint64_t> taker_waits_for_{0};  // i + 1 while the taker sleeps for part i
    std::atomic<std::size_t> helpers_waiting_{0};
    std::unique_lock<std::mutex> held_;
};

}  // namespace core
