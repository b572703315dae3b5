/*
 * Starts a program as a child process with prepared arguments, environment and standard streams,
 * and reports how it ended. A positive pid_ means a child that has not been reaped yet. Waiting
 * reaps it and sets pid_ to -1, after which killing, waiting again or destroying the object does
 * nothing, so a process that later gets the same number is never hit.
 */
#include "tests/support/launcher.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>
#include <thread>

extern char** environ;

namespace karven_test {

namespace {
constexpr const char* kTimeTool = "/usr/bin/time";

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
}  // namespace

bool can_measure_memory() { return ::access(kTimeTool, X_OK) == 0; }

Karven::Karven(const std::string& dir, const std::vector<std::string>& args, Memory memory,
               const std::vector<std::string>& env, const Stdout& out, const std::string& binary) {
    std::vector<std::string> argv_text;
    if (memory == Memory::Measured) {
        peak_file_ = dir + "/.peak_kb";
        // The time tool becomes the started process and runs the program as its own child, so
        // pid() is then the tool's id.
        argv_text = {kTimeTool, "-f", "%M", "-o", peak_file_};
    }
    argv_text.push_back(binary.empty() ? std::string(KARVEN_BINARY) : binary);
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    // These pointers lead into the strings of argv_text, which must not grow or change from here
    // until the exec.
    std::vector<char*> argv;
    for (auto& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The environment is built here: between fork and exec only
    // async-signal-safe calls are allowed.
    std::vector<std::string> env_text(env);
    std::vector<char*> envp;
    // An inherited variable is dropped when `env` sets the same name, so no name appears twice.
    // The comparison includes the '=': "PATH=/x" replaces "PATH=/bin" but leaves "PATHS=/bin"
    // alone.
    auto replaced = [&](const char* e) {
        for (const auto& mine : env_text) {
            const auto name = mine.substr(0, mine.find('=') + 1);
            if (std::string_view(e).substr(0, name.size()) == name) return true;
        }
        return false;
    };
    for (char** e = environ; *e; ++e)
        if (!replaced(*e)) envp.push_back(*e);
    for (auto& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string err = dir + "/.stderr";
    const int out_flags = O_WRONLY | O_CREAT | (out.append ? O_APPEND : O_TRUNC);
    pid_ = ::fork();
    if (pid_ == 0) {
        // Changing folder first makes a relative output name land in `dir`. The child leaves by
        // _exit, so it neither flushes the test's copied stdio buffers nor runs its exit handlers.
        // Status 126 means the folder or a stream could not be opened, 127 that the exec failed.
        if (::chdir(dir.c_str()) != 0) ::_exit(126);
        const int in_fd = ::open("/dev/null", O_RDONLY);
        const int out_fd = ::open(out.file.c_str(), out_flags, 0644);
        const int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in_fd < 0 || out_fd < 0 || err_fd < 0) ::_exit(126);
        ::dup2(in_fd, 0);
        ::dup2(out_fd, 1);
        ::dup2(err_fd, 2);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
}

Karven::~Karven() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        wait();
    }
}

void Karven::kill() {
    if (pid_ > 0) ::kill(pid_, SIGKILL);
}

// Polls every 2 ms, asking for the child before looking at the clock, so one found already ended
// reports its own exit even past the limit. After the kill the loop goes on until the child is
// reaped; timed_out keeps the signal from being sent again.
Outcome Karven::wait(std::chrono::milliseconds limit) {
    Outcome o;
    if (pid_ <= 0) return o;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_) break;
        // There is no child to wait for, so the outcome keeps its -1 status.
        if (done < 0 && errno != EINTR) {
            pid_ = -1;
            return o;
        }
        if (!o.timed_out && std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid_, SIGKILL);
            o.timed_out = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    pid_ = -1;
    if (WIFEXITED(status)) o.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) o.signal = WTERMSIG(status);
    if (!peak_file_.empty()) {
        // The report's last line (a first one tells of a child that failed).
        std::istringstream report(slurp(peak_file_));
        for (std::string line; std::getline(report, line);) o.peak_rss_kb = std::atol(line.c_str());
    }
    return o;
}

Outcome run_karven(const std::string& dir, const std::vector<std::string>& args, const std::vector<std::string>& env,
                   const Stdout& out, const std::string& binary) {
    return Karven(dir, args, Memory::NotMeasured, env, out, binary).wait();
}

}  // namespace karven_test
