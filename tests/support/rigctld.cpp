#include "tests/support/rigctld.h"

#include <arpa/inet.h>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace karven_test {

namespace {

sockaddr_in loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

bool accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    const sockaddr_in a = loopback(port);
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

// Starts a program with its input and output on /dev/null; -1 when it
// cannot be started.
pid_t spawn_quietly(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    return rc == 0 ? pid : -1;
}

// Runs a program to its end; its exit status, or -1.
int run_quietly(std::vector<std::string> args) {
    const pid_t pid = spawn_quietly(std::move(args));
    int status = 0;
    if (pid <= 0 || ::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int free_loopback_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) throw std::runtime_error("no socket");
    sockaddr_in a = loopback(0);
    socklen_t len = sizeof a;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        ::close(fd);
        throw std::runtime_error("no free port");
    }
    ::close(fd);
    return ntohs(a.sin_port);
}

Rigctld::Rigctld() : port_(free_loopback_port()) { start(); }

Rigctld::~Rigctld() { stop(); }

std::string Rigctld::address() const { return "127.0.0.1:" + std::to_string(port_); }

void Rigctld::start() {
    if (pid_ > 0) return;
    pid_ = spawn_quietly({"rigctld", "-m", "1", "-T", "127.0.0.1", "-t", std::to_string(port_)});
    if (pid_ <= 0) throw std::runtime_error("cannot start rigctld (Debian package libhamlib-utils)");
    // Up to 10 s for it to listen.
    for (int i = 0; i < 1000; ++i) {
        if (accepts(port_)) return;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            throw std::runtime_error("rigctld ended at start on port " + std::to_string(port_));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    stop();
    throw std::runtime_error("rigctld does not listen on port " + std::to_string(port_));
}

void Rigctld::stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGCONT);
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
}

void Rigctld::pause() {
    if (pid_ > 0) ::kill(pid_, SIGSTOP);
}

void Rigctld::resume() {
    if (pid_ > 0) ::kill(pid_, SIGCONT);
}

bool Rigctld::set(const std::string& hz, const std::string& mode, const std::string& passband) const {
    return run_quietly({"rigctl", "-m", "2", "-r", address(), "F", hz, "M", mode, passband}) == 0;
}

}  // namespace karven_test
