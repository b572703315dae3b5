#include "printer/pdf_sinks.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>

#include "printer/print_pdf.h"

extern char** environ;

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

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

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
        const bool ok = write_all(fd, bytes) && ::fsync(fd) == 0;
        const int saved = errno;
        if (::close(fd) != 0 || !ok) {
            reason = "cannot write " + path + ": " + errno_text(ok ? errno : saved);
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

class CommandSink : public pc::PrintJobSink {
public:
    CommandSink(std::string command, Paper paper, std::chrono::milliseconds time_limit)
        : command_(std::move(command)), time_limit_(time_limit), renderer_(paper) {
        // A command that stops reading must not end the program.
        ::signal(SIGPIPE, SIG_IGN);
    }

    bool deliver(std::string_view job, std::string& reason) override {
        std::string pdf;
        if (!renderer_.render(job, pdf, reason)) return false;
        if (pdf.empty()) return true;
        return run(pdf, reason);
    }

private:
    bool run(std::string_view pdf, std::string& reason) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            reason = "cannot start " + command_ + ": " + errno_text();
            return false;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        posix_spawnattr_setsigdefault(&attr, &defaults);
        posix_spawnattr_setpgroup(&attr, 0);  // its own group, to be stopped whole
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
        std::string sh = "sh", dash_c = "-c", command = command_;
        char* argv[] = {sh.data(), dash_c.data(), command.data(), nullptr};
        pid_t pid = -1;
        const int spawned = ::posix_spawn(&pid, "/bin/sh", &actions, &attr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
        ::close(fds[0]);
        if (spawned != 0) {
            ::close(fds[1]);
            reason = "cannot start " + command_ + ": " + errno_text(spawned);
            return false;
        }
        const std::string fed = feed(fds[1], pdf);
        ::close(fds[1]);
        int status = 0;
        if (!wait_for(pid, status)) {
            ::kill(-pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            reason = "the command " + command_ + " did not finish within " + std::to_string(time_limit_.count()) +
                     " ms and was stopped";
            return false;
        }
        if (WIFSIGNALED(status)) {
            reason = "the command " + command_ + " was ended by signal " + std::to_string(WTERMSIG(status));
            return false;
        }
        if (WEXITSTATUS(status) != 0) {
            reason = "the command " + command_ + " ended with status " + std::to_string(WEXITSTATUS(status));
            return false;
        }
        if (!fed.empty()) {
            reason = "the command " + command_ + " " + fed;
            return false;
        }
        return true;
    }

    // Writes the PDF to the pipe, giving up when the command takes nothing
    // for the time limit. Empty, or what went wrong.
    std::string feed(int fd, std::string_view bytes) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        while (!bytes.empty()) {
            pollfd p{fd, POLLOUT, 0};
            const int ready = ::poll(&p, 1, static_cast<int>(time_limit_.count()));
            if (ready < 0 && errno == EINTR) continue;
            if (ready == 0) return "took no input for " + std::to_string(time_limit_.count()) + " ms";
            const ssize_t n = ::write(fd, bytes.data(), bytes.size());
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n < 0) return "did not read the whole page (" + errno_text() + ")";
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return {};
    }

    // The command's end within the time limit.
    bool wait_for(pid_t pid, int& status) {
        const auto deadline = std::chrono::steady_clock::now() + time_limit_;
        for (;;) {
            const pid_t done = ::waitpid(pid, &status, WNOHANG);
            if (done == pid) return true;
            if (done < 0 && errno != EINTR) return status = 0, true;
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    std::string command_;
    std::chrono::milliseconds time_limit_;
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
