#include "printer/pdf_sinks.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/data_file.h"
#include "platform/print_sinks.h"
#include "printer/print_pdf.h"

namespace printer {

namespace {

std::string errno_text(int e = errno) { return std::strerror(e); }

// One virtual printer for the run; a job's pages become one PDF in memory.
class JobRenderer {
public:
    explicit JobRenderer(Paper paper) : printer_(paper) {
        printer_.begin([this](std::string_view bytes) {
            pdf_.append(bytes);
            return true;
        });
    }
    // The job's PDF in `pdf` (empty when the job printed nothing).
    bool render(std::string_view job, std::string& pdf, std::string& reason) {
        pdf_.clear();
        try {
            printer_.feed(job);
            // A job that does not end in a form feed is the run's last.
            if (job.empty() || job.back() != '\f') printer_.finish_page();
            int pages = 0;
            if (!printer_.end(pages, reason)) return false;
        } catch (const FontError& e) {
            reason = e.what();
            return false;
        }
        pdf = std::move(pdf_);
        pdf_.clear();
        return true;
    }

private:
    std::string pdf_;
    PdfPrinter printer_;
};

class FolderSink : public pc::PrintJobSink {
public:
    FolderSink(std::string folder, std::function<pc::CivilTime()> now, Paper paper)
        : folder_(std::move(folder)), now_(std::move(now)), renderer_(paper) {}

    bool deliver(std::string_view job, std::string& reason) override {
        std::string pdf;
        if (!renderer_.render(job, pdf, reason)) return false;
        if (pdf.empty()) return true;
        std::error_code ec;
        std::filesystem::create_directories(folder_, ec);
        if (ec) {
            reason = "cannot create the folder " + folder_ + ": " + ec.message();
            return false;
        }
        const pc::CivilTime t = now_();
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", t.year % 10000, t.month % 100, t.day % 100,
                      t.hour % 100, t.minute % 100, t.second % 100);
        const std::string temp = folder_ + "/." + stamp + ".pdf.tmp";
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
                if (::access(name.c_str(), F_OK) == 0) continue;
                if (::rename(temp.c_str(), name.c_str()) == 0) {
                    sync_folder();
                    return true;
                }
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
    static bool write_file(const std::string& path, std::string_view bytes, std::string& reason) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) {
            reason = "cannot write " + path + ": " + errno_text();
            return false;
        }
        int err = pc::write_all(fd, bytes);
        if (err == 0 && ::fsync(fd) != 0) err = errno;
        if (::close(fd) != 0 && err == 0) err = errno;
        if (err != 0) {
            reason = "cannot write " + path + ": " + errno_text(err);
            ::unlink(path.c_str());
            return false;
        }
        return true;
    }

    void sync_folder() const {
        const int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
    }

    std::string folder_;
    std::function<pc::CivilTime()> now_;
    JobRenderer renderer_;
    int number_ = 0;
};

// The page's PDF goes to the command as the raw bytes of a job would: one
// run of it per page, its end checked within the time limit.
class CommandSink : public pc::PrintJobSink {
public:
    CommandSink(std::string command, Paper paper, std::chrono::milliseconds time_limit)
        : command_(std::move(command), time_limit), renderer_(paper) {}

    bool deliver(std::string_view job, std::string& reason) override {
        std::string pdf;
        if (!renderer_.render(job, pdf, reason)) return false;
        if (pdf.empty()) return true;
        return command_.deliver(pdf, reason);
    }

private:
    pc::CommandJobSink command_;
    JobRenderer renderer_;
};

}  // namespace

std::unique_ptr<pc::PrintJobSink> make_pdf_folder_sink(std::string folder, std::function<pc::CivilTime()> now,
                                                       Paper paper) {
    return std::make_unique<FolderSink>(std::move(folder), std::move(now), paper);
}

std::unique_ptr<pc::PrintJobSink> make_pdf_command_sink(std::string command, Paper paper,
                                                        std::chrono::milliseconds time_limit) {
    return std::make_unique<CommandSink>(std::move(command), paper, time_limit);
}

}  // namespace printer
