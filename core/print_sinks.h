#pragma once
// The printer targets a job can go to: a path (a file, appended to, or a
// device or FIFO, such as a USB printer's) and "|command" (the job piped to
// the command, run by /bin/sh, e.g. "|lp -o raw"). Each job is delivered on
// its own: the path opened, written and closed; the command started, fed
// and waited for. A job takes `timeout` at most: a printer that takes no
// data and a command that does not end are given up then.

#include <chrono>
#include <string>

#include "core/print_job.h"

namespace core {

inline constexpr std::chrono::milliseconds kPrintTimeout{5000};

class PathJobSink final : public PrintJobSink {
public:
    explicit PathJobSink(std::string path, std::chrono::milliseconds timeout = kPrintTimeout)
        : path_(std::move(path)), timeout_(timeout) {}
    // Opened through the output gate (core/output_file.h: never a data
    // file, appended to, a FIFO with no reader failing at once) and written
    // in one piece where the target allows it. A file keeps nothing of a
    // job that failed half way.
    bool deliver(std::string_view job, std::string& reason) override;

private:
    std::string path_;
    std::chrono::milliseconds timeout_;
};

class CommandJobSink final : public PrintJobSink {
public:
    explicit CommandJobSink(std::string command, std::chrono::milliseconds timeout = kPrintTimeout)
        : command_(std::move(command)), timeout_(timeout) {}
    // The command runs once for the job, with the job on its standard
    // input, in a process group of its own (stopped whole when it overruns
    // the timeout); its exit status decides. What it writes to its standard
    // output and error is read as it comes, never held up, and its first
    // 300 bytes kept (the rest dropped: a command that talks without end
    // costs no memory): with the reason when the job failed, else said on
    // standard error as the program's message.
    bool deliver(std::string_view job, std::string& reason) override;

private:
    std::string command_;
    std::chrono::milliseconds timeout_;
};

}  // namespace core
