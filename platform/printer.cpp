/*
 * Gathers printed bytes into jobs and hands each to the sink, on the calling thread or on one
 * worker, with refused jobs going to the fallback file. write() and finish() cut the jobs;
 * deliver() tries the sink and passes a failure to keep_in_fallback(). In the background mutex_
 * guards the queue, and changed_ serves both sides: it wakes the worker for a job or the end, and
 * finish() when a delivery is over.
 */
#include "platform/printer.h"

#include <cstdio>

#include "core/print_sinks.h"

namespace pc {

namespace {
constexpr char kFormFeed = '\f';

// A target or reason as it can be shown: control bytes as '?'.
std::string printable(std::string_view text) {
    std::string out(text);
    // The cast matters where char is signed: bytes from 0x80 up would be negative and turn into
    // '?' too.
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return out;
}
}  // namespace

Printer::Printer(std::shared_ptr<core::PrintJobSink> sink, std::string target, std::string fallback,
                 PrintDelivery delivery)
    : sink_(std::move(sink)), target_(std::move(target)), fallback_(std::move(fallback)), delivery_(delivery) {}

Printer::~Printer() { finish(); }

void Printer::write(std::string_view bytes) {
    // The form feed stays with the job it ends: with "ab" pending, "c\fd" cuts "abc\f" and leaves
    // "d".
    for (std::size_t ff; (ff = bytes.find(kFormFeed)) != std::string_view::npos;) {
        job_.append(bytes.substr(0, ff + 1));
        bytes.remove_prefix(ff + 1);
        std::string job;
        job.swap(job_);
        cut(std::move(job));
    }
    job_.append(bytes);
}

void Printer::cut(std::string bytes) {
    Job job{std::move(bytes), clock_ ? clock_() : core::CivilTime{}};
    if (!delivery_.in_background) return deliver(job);
    {
        const std::lock_guard lock(mutex_);
        queue_.push_back(std::move(job));
    }
    changed_.notify_all();
    // The first job starts the worker. A job cut after finish() starts a new one, so the old stop
    // request must be cleared first.
    if (!worker_.joinable()) {
        stopping_ = false;
        worker_ = std::thread([this] { work(); });
    }
}

void Printer::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return !queue_.empty() || stopping_; });
        // Reached with an empty queue only when stopping, so jobs still queued go first.
        if (queue_.empty()) return;
        const Job job = std::move(queue_.front());
        queue_.pop_front();
        // Set under the same lock as the pop, so finish() cannot find the queue empty and the
        // worker idle while this job is in hand.
        busy_ = true;
        lock.unlock();
        deliver(job);
        lock.lock();
        busy_ = false;
        changed_.notify_all();
    }
}

void Printer::finish() {
    if (!job_.empty()) {
        std::string job;
        job.swap(job_);
        cut(std::move(job));
    }
    if (!worker_.joinable()) return;
    std::deque<Job> late;
    {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, delivery_.exit_wait, [this] { return queue_.empty() && !busy_; });
        // Taken under one lock with the stop request, so no job is both sent by the worker and
        // treated as late.
        late.swap(queue_);
        stopping_ = true;
    }
    changed_.notify_all();
    worker_.join();  // the job under way ends within its sink's timeout
    for (const Job& job : late) {
        // With the fallback as target, keep_in_fallback() would count the job as lost, so it gets
        // its normal delivery here, after the worker has ended.
        if (target_is_fallback()) {
            deliver(job);
        } else {
            job_time_ = job.cut_at;
            keep_in_fallback(job.bytes, "the program ended before the job could be sent");
        }
    }
}

void Printer::deliver(const Job& job) {
    job_time_ = job.cut_at;
    std::string reason;
    if (sink_ && sink_->deliver(job.bytes, reason)) {
        if (listener_) listener_(true, {});
        return;
    }
    if (!sink_) reason = "no printer";
    keep_in_fallback(job.bytes, reason);
}

void Printer::keep_in_fallback(std::string_view job, const std::string& reason) {
    std::string kept;
    // The job's bytes are kept in the fallback file, unless that is what
    // failed.
    const std::string target = printable(target_);
    const std::string why = printable(reason);
    std::string fallback_reason;
    if (target_is_fallback()) {
        std::fprintf(stderr, "karven: printing to %s failed: %s; the job (%zu bytes) is lost\n", target.c_str(),
                     why.c_str(), job.size());
        kept = " (lost)";
    } else if (core::PathJobSink(fallback_).deliver(job, fallback_reason)) {
        std::fprintf(stderr, "karven: printing to %s failed: %s; the job (%zu bytes) was appended to %s\n",
                     target.c_str(), why.c_str(), job.size(), fallback_.c_str());
        kept = " (kept in " + fallback_ + ")";
    } else {
        std::fprintf(stderr,
                     "karven: printing to %s failed: %s; the job (%zu bytes) could not be kept in %s either: %s\n",
                     target.c_str(), why.c_str(), job.size(), fallback_.c_str(), printable(fallback_reason).c_str());
        kept = " (lost)";
    }
    if (listener_) listener_(false, target + ": " + why + kept);
}

}  // namespace pc
