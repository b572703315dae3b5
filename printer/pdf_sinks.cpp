#include "printer/pdf_sinks.h"

#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "core/output_file.h"
#include "core/print_sinks.h"
#include "printer/print_pdf.h"

namespace printer {

namespace {

std::string errno_text(int e = errno) { return std::strerror(e); }

// A job's pages as one PDF in memory, printed by a printer fresh from its
// reset: nothing a job left unfinished (a command waiting for thousands of
// parameter bytes) reaches the next one.
class JobRenderer {
public:
    explicit JobRenderer(Paper paper) : paper_(paper) {}
    // The job's PDF in `pdf`; a job that gives no page fails, so that its
    // bytes are kept.
    bool render(std::string_view job, std::string& pdf, std::string& reason) {
        std::string out;
        PdfPrinter printer(paper_);
        printer.begin([&out](std::string_view bytes) {
            out.append(bytes);
            return true;
        });
        int pages = 0;
        try {
            printer.feed(job);
            // A job that does not end in a form feed is the run's last.
            if (job.empty() || job.back() != '\f') printer.finish_page();
            if (!printer.end(pages, reason)) return false;
        } catch (const FontError& e) {
            reason = e.what();
            return false;
        }
        if (pages == 0) {
            reason = "the job printed no page";
            return false;
        }
        pdf = std::move(out);
        return true;
    }

private:
    Paper paper_;
};

class FolderSink : public core::PrintJobSink {
public:
    FolderSink(std::string folder, std::function<core::CivilTime()> now, Paper paper)
        : folder_(std::move(folder)), now_(std::move(now)), renderer_(paper) {}

    bool deliver(std::string_view job, std::string& reason) override {
        std::string pdf;
        if (!renderer_.render(job, pdf, reason)) return false;
        std::error_code ec;
        std::filesystem::create_directories(folder_, ec);
        if (ec) {
            reason = "cannot create the folder " + folder_ + ": " + folder_problem(ec);
            return false;
        }
        const core::CivilTime t = now_();
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", t.year % 10000, t.month % 100, t.day % 100,
                      t.hour % 100, t.minute % 100, t.second % 100);
        // The next free number (an earlier run in the same second may have
        // used this one), through the output gate: the page is written
        // under a fresh name of its own, never one that another run or a
        // planted link holds, synced, and given a name that is free, never
        // one that is taken.
        core::OutputFile::Options never_over;
        never_over.replace = false;
        for (int tries = 0; tries < 10000; ++tries) {
            const std::string name = folder_ + "/" + stamp + "-" + std::to_string(++number_) + ".pdf";
            core::OutputFile out;
            if (out.open(name, reason, never_over)) {
                out.write(pdf);
                if (out.commit(reason)) return true;
            }
            if (errno != EEXIST) return false;
        }
        reason = "no free file name in " + folder_;
        return false;
    }

private:
    // Why the folder cannot be made, when what the library says would
    // mislead: a link whose target is missing is "there" to mkdir.
    std::string folder_problem(const std::error_code& ec) const {
        struct stat st {};
        if (::lstat(folder_.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && ::stat(folder_.c_str(), &st) != 0) {
            std::error_code read_ec;
            const auto to = std::filesystem::read_symlink(folder_, read_ec);
            return "it is a symbolic link to " + (read_ec ? std::string("a place") : to.string()) + ", which " +
                   (errno == ENOENT ? std::string("does not exist") : "cannot be reached: " + errno_text());
        }
        return ec.message();
    }

    std::string folder_;
    std::function<core::CivilTime()> now_;
    JobRenderer renderer_;
    int number_ = 0;
};

// The page's PDF goes to the command as the raw bytes of a job would: one
// run of it per page, its end checked within the time limit.
class CommandSink : public core::PrintJobSink {
public:
    CommandSink(std::string command, Paper paper, std::chrono::milliseconds time_limit)
        : command_(std::move(command), time_limit), renderer_(paper) {}

    bool deliver(std::string_view job, std::string& reason) override {
        std::string pdf;
        if (!renderer_.render(job, pdf, reason)) return false;
        return command_.deliver(pdf, reason);
    }

private:
    core::CommandJobSink command_;
    JobRenderer renderer_;
};

}  // namespace

std::unique_ptr<core::PrintJobSink> make_pdf_folder_sink(std::string folder, std::function<core::CivilTime()> now,
                                                         Paper paper) {
    return std::make_unique<FolderSink>(std::move(folder), std::move(now), paper);
}

std::unique_ptr<core::PrintJobSink> make_pdf_command_sink(std::string command, Paper paper,
                                                          std::chrono::milliseconds time_limit) {
    return std::make_unique<CommandSink>(std::move(command), paper, time_limit);
}

}  // namespace printer
