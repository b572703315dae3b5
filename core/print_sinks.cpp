#include "core/print_sinks.h"

#include <cerrno>
#include <cstdio>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "core/append_file.h"
#include "core/file_io.h"
#include "core/output_file.h"

extern char** environ;

namespace core {

namespace {

using Clock = std::chrono::steady_clock;

std::string seconds_text(std::chrono::milliseconds t) {
    if (t.count() % 1000 != 0) return std::to_string(t.count()) + " ms";
    return std::to_string(t.count() / 1000) + " s";
}

// Writes all of `bytes` to the non-blocking descriptor, waiting for it to
// take more until `deadline` at the latest. `written`: how much it took.
bool write_job(int fd, std::string_view bytes, Clock::time_point deadline, std::chrono::milliseconds timeout,
               std::string& reason, std::size_t& written) {
    const int err = write_all(fd, bytes, &written, deadline);
    if (err == 0) return true;
    reason = err == ETIMEDOUT ? "it did not take the job within " + seconds_text(timeout)
             : err == EPIPE   ? std::string("its reader has gone (broken pipe)")
                              : std::string(std::strerror(err));
    return false;
}

// What a command wrote to its standard output and error, as one line:
// controls as blanks (it may reach a terminal's title), at most kSaidMax
// bytes.
constexpr std::size_t kSaidMax = 300;
std::string said(int fd) {
    char buf[kSaidMax];
    const ssize_t n = ::pread(fd, buf, sizeof buf, 0);
    std::string out;
    for (ssize_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(buf[i]);
        const char shown = c < 0x20 || c == 0x7f ? ' ' : static_cast<char>(c);
        if (shown == ' ' && (out.empty() || out.back() == ' ')) continue;
        out += shown;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

}  // namespace

bool PathJobSink::deliver(std::string_view job, std::string& reason) {
    // Through the output gate: never a data file, whatever name leads to it.
    OutputFile out;
    OutputFile::Options append;
    append.kind = OutputFile::Kind::Append;
    append.nonblocking = true;
    if (std::string why; !out.open(path_, why, append)) {
        reason = out.cause();  // the message names the target
        return false;
    }
    const int fd = out.descriptor();
    std::size_t written = 0;
    bool ok = write_job(fd, job, Clock::now() + timeout_, timeout_, reason, written);
    if (!ok && written > 0) take_back_append(fd, static_cast<off_t>(written));
    if (std::string why; !out.commit(why) && ok && errno != EINTR) {
        reason = out.cause();
        ok = false;
    }
    return ok;
}

bool CommandJobSink::deliver(std::string_view job, std::string& reason) {
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
        reason = std::string("cannot make a pipe: ") + std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[0], 0);
    // What the command says is kept with the job, never written over the
    // program's screen: a file in memory, so that it never blocks.
    const int said_fd = ::memfd_create("karven-print-command", MFD_CLOEXEC);
    if (said_fd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, said_fd, 1);
        posix_spawn_file_actions_adddup2(&actions, said_fd, 2);
    }
    posix_spawnattr_init(&attr);
    // The command gets the signal dispositions a shell would give it, not
    // the ones this program chose for itself.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGXFSZ);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    std::string sh = "/bin/sh", dash_c = "-c", command = command_;
    char* argv[] = {sh.data(), dash_c.data(), command.data(), nullptr};
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, "/bin/sh", &actions, &attr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(pipe_fds[0]);
    struct SaidFile {
        int fd;
        ~SaidFile() {
            if (fd >= 0) ::close(fd);
        }
    } said_file{said_fd};
    if (spawned != 0) {
        ::close(pipe_fds[1]);
        reason = std::string("cannot start /bin/sh: ") + std::strerror(spawned);
        return false;
    }

    // One deadline for the whole job: fed to the command and the command ended.
    const auto deadline = Clock::now() + timeout_;
    ::fcntl(pipe_fds[1], F_SETFL, ::fcntl(pipe_fds[1], F_GETFL) | O_NONBLOCK);
    std::string write_reason;
    std::size_t written = 0;
    const bool fed = write_job(pipe_fds[1], job, deadline, timeout_, write_reason, written);
    ::close(pipe_fds[1]);  // end of the job: the command sees the end of its input

    int status = 0;
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) break;
        if (r < 0 && errno != EINTR) {
            reason = std::string("cannot wait for the command: ") + std::strerror(errno);
            return false;
        }
        if (Clock::now() >= deadline) {
            ::kill(-pid, SIGKILL);  // its process group: the shell and what it started
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
            reason = "the command did not end within " + seconds_text(timeout_) + " and was stopped";
            return false;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
    const std::string words = said_fd >= 0 ? said(said_fd) : std::string();
    const std::string it_said = words.empty() ? "" : "; it said: " + words;
    if (WIFSIGNALED(status)) {
        reason = "the command was ended by signal " + std::to_string(WTERMSIG(status)) + it_said;
        return false;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
        reason = "the command exited with status " + std::to_string(WEXITSTATUS(status)) + it_said;
        return false;
    }
    if (!fed) {
        reason = "the command did not read the whole job: " + write_reason + it_said;
        return false;
    }
    if (!words.empty()) std::fprintf(stderr, "karven: the print command said: %s\n", words.c_str());
    return true;
}

}  // namespace core
