#pragma once
// The printer: one byte stream, in call order, cut into print jobs at each
// form feed (the byte 12 ends its job); what is left unended when the
// program ends is a last job. Each job goes whole to the sink (a path, a
// command: platform/print_sinks.h). A job the sink could not take is not
// lost: its bytes are appended to the fallback file (prn in the current
// folder), and the failure is said on standard error and to the state
// listener (the window shows it in its title) until a job goes through.
// The screens never hear of it: they never check a printer. Every job
// tries the sink afresh, so a printer that was off is used again once it
// is back.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/print_job.h"

namespace pc {

inline constexpr const char* kPrinterFallback = "prn";

class Printer {
public:
    // `target` names the sink in messages.
    Printer(std::shared_ptr<PrintJobSink> sink, std::string target, std::string fallback = kPrinterFallback);
    ~Printer();  // delivers the unended rest (finish)
    Printer(const Printer&) = delete;
    Printer& operator=(const Printer&) = delete;

    void write(std::string_view bytes);
    // The program ends: what is left unended goes out as a last job.
    void finish();

    // After each job: ok, or what failed, as the user is told it.
    using StateListener = std::function<void(bool ok, std::string_view failure)>;
    void set_state_listener(StateListener listener) { listener_ = std::move(listener); }

private:
    void deliver(std::string_view job);

    std::shared_ptr<PrintJobSink> sink_;
    std::string target_;
    std::string fallback_;
    std::string job_;  // bytes of the job under way
    StateListener listener_;
};

}  // namespace pc
