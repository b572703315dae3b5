#include "tests/support/rigctld.h"

#include <arpa/inet.h>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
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

sockaddr_in loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

namespace {

// Whether every thread of the process is in the stopped state ('T').
bool all_threads_stopped(pid_t pid) {
    std::error_code ec;
    bool any = false;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream stat(task.path() / "stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const std::size_t paren = text.rfind(')');                             // the name may hold blanks
        if (paren == std::string::npos || paren + 2 >= text.size()) continue;  // gone meanwhile
        if (text[paren + 2] != 'T') return false;
        any = true;
    }
    return any;
}

enum class Listener { None, Ours, Other };

// Who listens on 127.0.0.1:port (from /proc): nobody, the process `pid`,
// or another one.
Listener listener(int port, pid_t pid) {
    std::ifstream tcp("/proc/net/tcp");
    std::string line;
    std::getline(tcp, line);  // the heading
    char wanted[32];
    std::snprintf(wanted, sizeof wanted, "0100007F:%04X", static_cast<unsigned>(port));
    std::string inode;
    while (std::getline(tcp, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, node;
        fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> node;
        if (local == wanted && state == "0A") inode = node;  // 0A: listening
    }
    if (inode.empty()) return Listener::None;
    const std::string target = "socket:[" + inode + "]";
    std::error_code ec;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        std::error_code link_ec;
        if (std::filesystem::read_symlink(fd.path(), link_ec).string() == target) return Listener::Ours;
    }
    return Listener::Other;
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

Rigctld::Rigctld() {
    // Another test may take the port between its pick and the server's
    // start: then another one.
    for (int attempt = 0;; ++attempt) {
        port_ = free_loopback_port();
        if (try_start() == Start::Listening) return;
        if (attempt == 20) throw std::runtime_error("rigctld finds no free port");
    }
}

Rigctld::~Rigctld() { stop(); }

std::string Rigctld::address() const { return "127.0.0.1:" + std::to_string(port_); }

void Rigctld::start() {
    // The port may be held for a while by another test's server.
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (try_start() == Start::Listening) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    throw std::runtime_error("port " + std::to_string(port_) + " stays taken by another program");
}

Rigctld::Start Rigctld::try_start() {
    if (pid_ > 0) return Start::Listening;
    pid_ = spawn_quietly({"rigctld", "-m", "1", "-T", "127.0.0.1", "-t", std::to_string(port_)});
    if (pid_ <= 0) throw std::runtime_error("cannot start rigctld (Debian package libhamlib-utils)");
    // Up to 10 s for it to listen. A server that cannot bind the port goes
    // on running without listening, so the listener must be this one.
    for (int i = 0; i < 1000; ++i) {
        const Listener who = listener(port_, pid_);
        if (who == Listener::Ours) return Start::Listening;
        int status = 0;
        if (who == Listener::Other || ::waitpid(pid_, &status, WNOHANG) == pid_) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    stop();
    return Start::PortTaken;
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
    if (pid_ <= 0) return;
    ::kill(pid_, SIGSTOP);
    // The stop reaches each thread of the server in its own time: a thread
    // already running could still answer. Wait until every one has stopped.
    for (int i = 0; i < 500 && !all_threads_stopped(pid_); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void Rigctld::resume() {
    if (pid_ > 0) ::kill(pid_, SIGCONT);
}

bool Rigctld::set(const std::string& hz, const std::string& mode, const std::string& passband) const {
    return run_quietly({"rigctl", "-m", "2", "-r", address(), "F", hz, "M", mode, passband}) == 0;
}

}  // namespace karven_test
