#include "core/print_sinks.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <poll.h>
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

// What a command wrote to its standard output and error: the first
// kSaidMax bytes, the rest read and dropped (a command that talks without
// end, `|yes`, costs no memory).
constexpr std::size_t kSaidMax = 300;
class Said {
public:
    // Reads what is there now; false at the end (every writer gone).
    bool take(int fd) {
        char buf[16 * 1024];
        for (int reads = 0; reads < 64; ++reads) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) return false;
            if (n < 0) return true;
            bytes_.append(buf, std::min(static_cast<std::size_t>(n), kSaidMax - bytes_.size()));
        }
        return true;
    }
    // As one line: controls as blanks (it may reach a terminal's title).
    std::string line() const {
        std::string out;
        for (const char ch : bytes_) {
            const auto c = static_cast<unsigned char>(ch);
            const char shown = c < 0x20 || c == 0x7f ? ' ' : ch;
            if (shown == ' ' && (out.empty() || out.back() == ' ')) continue;
            out += shown;
        }
        while (!out.empty() && out.back() == ' ') out.pop_back();
        return out;
    }

private:
    std::string bytes_;
};

// The time left until `deadline`, as poll(2) takes it, at most `most`.
int poll_ms(Clock::time_point deadline, std::chrono::milliseconds most) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::clamp(left, std::chrono::milliseconds(0), most).count());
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
    int job_pipe[2], said_pipe[2];
    if (::pipe2(job_pipe, O_CLOEXEC) != 0) {
        reason = std::string("cannot make a pipe: ") + std::strerror(errno);
        return false;
    }
    // What the command says is kept with the job, never written over the
    // program's screen: read from a pipe of its own as it comes, so that
    // the command never waits to say it.
    if (::pipe2(said_pipe, O_CLOEXEC) != 0) {
        reason = std::string("cannot make a pipe: ") + std::strerror(errno);
        ::close(job_pipe[0]);
        ::close(job_pipe[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, job_pipe[0], 0);
    posix_spawn_file_actions_adddup2(&actions, said_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, said_pipe[1], 2);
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
    ::close(job_pipe[0]);
    ::close(said_pipe[1]);
    struct Closer {
        int fd;
        ~Closer() {
            if (fd >= 0) ::close(fd);
        }
    } to_command{job_pipe[1]}, from_command{said_pipe[0]};
    if (spawned != 0) {
        reason = std::string("cannot start /bin/sh: ") + std::strerror(spawned);
        return false;
    }

    // One deadline for the whole job: fed to the command and the command
    // ended. What it says is read all along.
    const auto deadline = Clock::now() + timeout_;
    for (const int fd : {to_command.fd, from_command.fd}) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    Said said;
    bool listening = true;
    std::string write_reason;
    std::size_t written = 0;
    bool fed = job.empty();
    auto end_of_job = [&] {  // the command sees the end of its input
        ::close(to_command.fd);
        to_command.fd = -1;
    };
    if (fed) end_of_job();
    int status = 0;
    bool ended = false;
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r < 0 && errno != EINTR) {
            reason = std::string("cannot wait for the command: ") + std::strerror(errno);
            return false;
        }
        if (r == pid) {
            ended = true;
            break;
        }
        if (Clock::now() >= deadline) break;
        pollfd fds[2];
        nfds_t n = 0;
        if (to_command.fd >= 0) fds[n++] = {to_command.fd, POLLOUT, 0};
        if (listening) fds[n++] = {from_command.fd, POLLIN, 0};
        // Its end is seen at the next look: soon at first, as most commands
        // end at once, then every 20 ms at the most.
        if (::poll(fds, n, poll_ms(deadline, pause)) < 0 && errno != EINTR) {}
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
        if (listening) listening = said.take(from_command.fd);
        if (to_command.fd >= 0) {
            const ssize_t w = ::write(to_command.fd, job.data() + written, job.size() - written);
            if (w > 0) written += static_cast<std::size_t>(w);
            if (w < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                write_reason = errno == EPIPE ? "its reader has gone (broken pipe)" : std::strerror(errno);
                end_of_job();
            } else if (written == job.size()) {
                fed = true;
                end_of_job();
            }
        }
    }
    if (!ended) {
        ::kill(-pid, SIGKILL);  // its process group: the shell and what it started
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    }
    if (listening) said.take(from_command.fd);  // what is there still, not what a child left running says later
    const std::string words = said.line();
    const std::string it_said = words.empty() ? "" : "; it said: " + words;
    if (!ended) {
        reason = "the command did not end within " + seconds_text(timeout_) + " and was stopped" + it_said;
        return false;
    }
    if (WIFSIGNALED(status)) {
        reason = "the command was ended by signal " + std::to_string(WTERMSIG(status)) + it_said;
        return false;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
        reason = "the command exited with status " + std::to_string(WEXITSTATUS(status)) + it_said;
        return false;
    }
    if (!fed) {
        if (write_reason.empty()) write_reason = "its reader has gone (broken pipe)";
        reason = "the command did not read the whole job: " + write_reason + it_said;
        return false;
    }
    if (!words.empty()) std::fprintf(stderr, "karven: the print command said: %s\n", words.c_str());
    return true;
}

}  // namespace core
