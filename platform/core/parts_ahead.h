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
// i's result. stop() (and the destructor) ends the helpers once their
// current part is done; parts not yet begun are not worked on. Memory:
// one buffer per helper and kSlots results.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

namespace pc {

template <class Result>
class PartsAhead {
public:
    // Reading in parallel gains up to about eight threads here; more only
    // wait on one another for the memory.
    static constexpr std::size_t kMostThreads = 7;
    static constexpr std::size_t kSlots = 2 * kMostThreads;
    using Work = std::function<Result(std::uint64_t part, char* buffer)>;

    PartsAhead() = default;
    PartsAhead(const PartsAhead&) = delete;
    PartsAhead& operator=(const PartsAhead&) = delete;
    ~PartsAhead() { stop(); }

    // The helpers, as many as the processor has cores but one (at least
    // one, at most kMostThreads).
    static std::size_t thread_count() {
        const unsigned cores = std::thread::hardware_concurrency();
        return cores <= 2 ? 1 : cores - 1 < kMostThreads ? cores - 1 : kMostThreads;
    }

    void start(std::uint64_t parts, std::size_t buffer_size, Work work) {
        parts_ = parts;
        buffer_size_ = buffer_size;
        work_ = std::move(work);
        const std::size_t threads = thread_count();
        for (std::size_t i = 0; i < threads; ++i) pool_[i] = std::thread([this] { run(); });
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
        stop_.store(true);
        taken_.store(~std::uint64_t{0} / 2, std::memory_order_release);
        taken_.notify_all();
        for (std::thread& t : pool_)
            if (t.joinable()) t.join();
    }

private:
    struct Slot {
        std::atomic<std::uint64_t> ready{0};  // i + 1 when it holds the result of part i
        Result result{};
    };
    void run() {
        const std::unique_ptr<char[]> buf(new char[buffer_size_]);
        for (;;) {
            const std::uint64_t i = next_.fetch_add(1);
            if (i >= parts_) return;
            for (std::uint64_t t = taken_.load(std::memory_order_acquire); t + kSlots <= i;
                 t = taken_.load(std::memory_order_acquire))
                taken_.wait(t, std::memory_order_acquire);
            if (stop_.load()) return;
            Result r = work_(i, buf.get());
            Slot& slot = slots_[i % kSlots];
            slot.result = std::move(r);
            slot.ready.store(i + 1, std::memory_order_release);
            slot.ready.notify_all();
        }
    }
    std::uint64_t parts_ = 0;
    std::size_t buffer_size_ = 0;
    Work work_;
    std::thread pool_[kMostThreads];
    Slot slots_[kSlots];
    std::atomic<std::uint64_t> next_{0}, taken_{0};
    std::atomic<bool> stop_{false};
};

}  // namespace pc
