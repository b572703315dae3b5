// The process's helper threads for PartsAhead (core/parts_ahead.h).

#include "core/parts_ahead.h"

#include <system_error>
#include <thread>

namespace core {

PartHelpers& PartHelpers::get() {
    static PartHelpers* const helpers = new PartHelpers;  // never taken down: its threads wait to the end
    return *helpers;
}

PartHelpers::PartHelpers() {
    const unsigned cores = std::thread::hardware_concurrency();
    count_ = cores <= 2 ? 1 : cores - 1 < kMostThreads ? cores - 1 : kMostThreads;
}

void PartHelpers::begin(std::size_t buffer_size, const Task* task) {
    // Every helper is idle here (the last round's finish() saw to it), so
    // their buffers can be replaced.
    if (buffer_size > buffer_size_) {
        buffer_size_ = 0;  // until every one is there
        for (std::size_t i = 0; i < count_; ++i) buffers_[i] = aligned_bytes(buffer_size);
        buffers_[kMostThreads] = aligned_bytes(buffer_size);
        buffer_size_ = buffer_size;
    }
    task_ = task;
    busy_.store(count_, std::memory_order_relaxed);
    const std::uint64_t before = round_.fetch_add(1, std::memory_order_release);
    round_.notify_all();
    if (made_) return;
    // The threads are made on the first round, which each begins on as
    // soon as it is up, while the next is made.
    std::size_t made = 0;
    for (std::size_t i = 0; i < count_; ++i) {
        try {
            std::thread([this, index = made, before] { run(index, before); }).detach();
            ++made;
        } catch (const std::system_error&) {
            busy_.fetch_sub(1, std::memory_order_acq_rel);  // that one will not come
        }
    }
    if (made == 0) return;  // none: the taker works alone, and the next round tries again
    count_ = made;
    made_ = true;
}

void PartHelpers::finish() {
    for (std::size_t b = busy_.load(std::memory_order_acquire); b != 0; b = busy_.load(std::memory_order_acquire))
        busy_.wait(b, std::memory_order_acquire);
}

void PartHelpers::run(std::size_t index, std::uint64_t seen) {
    for (;;) {
        for (std::uint64_t r = round_.load(std::memory_order_acquire); r == seen;
             r = round_.load(std::memory_order_acquire))
            round_.wait(r, std::memory_order_acquire);
        ++seen;  // each round once: the next begins only after finish() saw every helper done
        (*task_)(buffers_[index].get());
        if (busy_.fetch_sub(1, std::memory_order_acq_rel) == 1) busy_.notify_all();
    }
}

}  // namespace core
