#pragma once
// The printer: one byte stream, in call order, cut into print jobs at each
// form feed (the byte 12 ends its job); what is left unended when the
// program ends is a last job. Each job goes whole to the sink (a path, a
// command: core/print_sinks.h). A job the sink could not take is not
// lost: its bytes are appended to the fallback file (prn in the current
// folder), and the failure is said on standard error and to the state
// listener (the window shows it in its title) until a job goes through.
// The screens never hear of it: they never check a printer. Every job
// tries the sink afresh, so a printer that was off is used again once it
// is back.
//
// Delivery is in line (write() returns once the jobs it ended are
// delivered: the headless front end, whose runs are scripts in virtual
// time) or in the background: one worker thread takes the jobs in the order
// they were cut, so a printer that takes its time (up to its timeout for
// each job) never holds up the screens. The state listener and the sink are
// then called on that thread. finish() waits for the jobs still to go, at
// most exit_wait; the jobs that were not even begun by then go straight to
// the fallback file, said on standard error, so nothing printed is lost.
//
// The clock (set_clock) is read on the writing thread when a job is cut;
// during a delivery, job_time() is that reading, for a sink that names its
// pages by time.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "core/clock.h"
#include "core/print_job.h"

namespace pc {

inline constexpr const char* kPrinterFallback = "prn";

struct PrintDelivery {
    bool in_background = false;
    // How long finish() waits for the jobs still to go.
    std::chrono::milliseconds exit_wait{10000};
};

class Printer {
public:
    // `target` names the sink in messages.
    Printer(std::shared_ptr<core::PrintJobSink> sink, std::string target, std::string fallback = kPrinterFallback,
            PrintDelivery delivery = {});
    ~Printer();  // delivers the unended rest (finish)
    Printer(const Printer&) = delete;
    Printer& operator=(const Printer&) = delete;

    void write(std::string_view bytes);
    // The program ends: what is left unended goes out as a last job, and
    // every job still to go is delivered (in the background: waited for, as
    // said above).
    void finish();

    // After each job: ok, or what failed, as the user is told it.
    using StateListener = std::function<void(bool ok, std::string_view failure)>;
    void set_state_listener(StateListener listener) { listener_ = std::move(listener); }
    void set_clock(std::function<core::CivilTime()> clock) { clock_ = std::move(clock); }
    // The clock when the job being delivered was cut; only for its sink.
    const core::CivilTime& job_time() const { return job_time_; }

private:
    struct Job {
        std::string bytes;
        core::CivilTime cut_at;
    };
    void cut(std::string bytes);
    void deliver(const Job& job);
    void keep_in_fallback(std::string_view job, const std::string& reason);
    void work();
    bool target_is_fallback() const { return target_ == fallback_ || target_ == "./" + fallback_; }

    std::shared_ptr<core::PrintJobSink> sink_;
    std::string target_;
    std::string fallback_;
    PrintDelivery delivery_;
    std::string job_;  // bytes of the job under way
    StateListener listener_;
    std::function<core::CivilTime()> clock_;
    core::CivilTime job_time_{};  // touched only by the delivering thread

    // The background worker: jobs cut and not yet delivered.
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> queue_;
    bool busy_ = false;      // the worker is delivering one
    bool stopping_ = false;  // the worker ends once the queue is empty
    std::thread worker_;
};

}  // namespace pc
