#include "printer/pdf_sinks.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "core/file_io.h"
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
        // The job's own temporary file: a fresh name (O_EXCL), never one
        // that another run or a planted link holds.
        std::string temp = folder_ + "/." + stamp + "-XXXXXX.pdf.tmp";
        if (!write_file(temp, pdf, reason)) return false;
        // The next free number: an earlier run in the same second may have
        // used this one.
        for (int tries = 0; tries < 10000; ++tries) {
            const std::string name = folder_ + "/" + stamp + "-" + std::to_string(++number_) + ".pdf";
            if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0) {
                sync_folder();
                return true;
            }
            if (errno == EEXIST) continue;
            if (errno == EINVAL || errno == ENOSYS) {  // the file system cannot refuse to replace
                // A hard link is never made over a name that is there.
                if (::link(temp.c_str(), name.c_str()) == 0) {
                    ::unlink(temp.c_str());
                    sync_folder();
                    return true;
                }
                if (errno == EEXIST) continue;
            }
            reason = "cannot write " + name + ": " + errno_text();
            ::unlink(temp.c_str());
            return false;
        }
        reason = "no free file name in " + folder_;
        ::unlink(temp.c_str());
        return false;
    }

private:
    // `path` ends in XXXXXX and the suffix ".pdf.tmp": made a fresh name.
    static bool write_file(std::string& path, std::string_view bytes, std::string& reason) {
        const int fd = ::mkostemps(path.data(), 8, O_CLOEXEC);
        if (fd < 0) {
            reason = "cannot write in " + std::filesystem::path(path).parent_path().string() + ": " + errno_text();
            return false;
        }
        ::fchmod(fd, 0644);
        int err = core::write_all(fd, bytes);
        if (err == 0 && ::fsync(fd) != 0) err = errno;
        if (::close(fd) != 0 && err == 0) err = errno;
        if (err != 0) {
            reason = "cannot write " + path + ": " + errno_text(err);
            ::unlink(path.c_str());
            return false;
        }
        return true;
    }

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

    void sync_folder() const {
        const int fd = core::open_file(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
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
