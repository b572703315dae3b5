#include "platform/printer.h"

#include <cstdio>

#include "platform/print_sinks.h"

namespace pc {

namespace {
constexpr char kFormFeed = '\f';

// A target or reason as it can be shown: control bytes as '?'.
std::string printable(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return out;
}
}  // namespace

Printer::Printer(std::shared_ptr<PrintJobSink> sink, std::string target, std::string fallback)
    : sink_(std::move(sink)), target_(std::move(target)), fallback_(std::move(fallback)) {}

Printer::~Printer() { finish(); }

void Printer::write(std::string_view bytes) {
    for (std::size_t ff; (ff = bytes.find(kFormFeed)) != std::string_view::npos;) {
        job_.append(bytes.substr(0, ff + 1));
        bytes.remove_prefix(ff + 1);
        std::string job;
        job.swap(job_);
        deliver(job);
    }
    job_.append(bytes);
}

void Printer::finish() {
    if (job_.empty()) return;
    std::string job;
    job.swap(job_);
    deliver(job);
}

void Printer::deliver(std::string_view job) {
    std::string reason;
    if (sink_ && sink_->deliver(job, reason)) {
        if (listener_) listener_(true, {});
        return;
    }
    if (!sink_) reason = "no printer";
    std::string kept;
    // The job's bytes are kept in the fallback file, unless that is what
    // failed.
    const std::string target = printable(target_);
    const std::string why = printable(reason);
    std::string fallback_reason;
    if (target_ == fallback_ || target_ == "./" + fallback_) {
        std::fprintf(stderr, "karven: printing to %s failed: %s; the job (%zu bytes) is lost\n", target.c_str(),
                     why.c_str(), job.size());
        kept = " (lost)";
    } else if (PathJobSink(fallback_).deliver(job, fallback_reason)) {
        std::fprintf(stderr, "karven: printing to %s failed: %s; the job (%zu bytes) was appended to %s\n",
                     target.c_str(), why.c_str(), job.size(), fallback_.c_str());
        kept = " (kept in " + fallback_ + ")";
    } else {
        std::fprintf(stderr, "karven: printing to %s failed: %s; the job (%zu bytes) could not be kept in %s either: %s\n",
                     target.c_str(), why.c_str(), job.size(), fallback_.c_str(), printable(fallback_reason).c_str());
        kept = " (lost)";
    }
    if (listener_) listener_(false, target + ": " + why + kept);
}

}  // namespace pc
