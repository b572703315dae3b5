/*
 * Relays TCP connections between the program and a rig server, answering frequency requests itself
 * when told to. One thread accepts; each connection then has a thread that reads requests line by
 * line and another that carries answers back. Sockets are only shut down while threads run and
 * closed after all are joined, so a descriptor number cannot be reused under a thread still using
 * it.
 */
#include "tests/support/rig_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

#include "tests/support/rigctld.h"

namespace karven_test {

namespace {

// send may take only part of the bytes, so the rest is offered again. MSG_NOSIGNAL turns a closed
// peer into a false result; SIGPIPE would end the whole test program.
bool send_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

RigProxy::RigProxy(int server_port, Frequency how, std::string replacement)
    : server_port_(server_port), how_(how), replacement_(std::move(replacement)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Port 0 lets the system choose; getsockname then writes the chosen port back into `a`.
    sockaddr_in a = loopback(0);
    socklen_t len = sizeof a;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(listener_, 8) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        throw std::runtime_error("rig proxy: cannot listen");
    port_ = ntohs(a.sin_port);
    acceptor_ = std::thread([this] { accept_loop(); });
}

RigProxy::~RigProxy() {
    // The order matters: the flag and the shutdown end the accept loop, and once it is joined no
    // connection can be added. Shutting down the sockets then wakes threads blocked in recv,
    // without which the joins could wait for ever.
    stop_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    acceptor_.join();
    {
        std::lock_guard lock(mutex_);
        for (const int fd : sockets_) ::shutdown(fd, SHUT_RDWR);
    }
    for (auto& t : threads_) t.join();
    for (const int fd : sockets_) ::close(fd);
    ::close(listener_);
}

std::string RigProxy::address() const { return "127.0.0.1:" + std::to_string(port_); }

void RigProxy::accept_loop() {
    while (!stop_) {
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) return;
        std::lock_guard lock(mutex_);
        sockets_.push_back(client);
        threads_.emplace_back([this, client] { serve(client); });
    }
}

void RigProxy::serve(int client) {
    const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in a = loopback(server_port_);
    {
        std::lock_guard lock(mutex_);
        // Recorded before connecting, so the destructor closes it even when the connection fails.
        sockets_.push_back(server);
    }
    if (::connect(server, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        ::shutdown(client, SHUT_RDWR);
        return;
    }
    // The server's answers go back as they come.
    std::thread back([this, client, server] {
        char buf[4096];
        // When the server hangs up, the shutdown after this loop also wakes the request loop
        // below, which is waiting on the client.
        for (ssize_t n; (n = ::recv(server, buf, sizeof buf, 0)) > 0;)
            if (!send_all(client, std::string_view(buf, static_cast<std::size_t>(n)))) break;
        ::shutdown(client, SHUT_RDWR);
    });
    std::string line;
    char c;
    // Bytes gather until a newline, so a request is judged whole; an unfinished one is dropped
    // when the client leaves.
    while (!stop_ && ::recv(client, &c, 1, 0) == 1) {
        line.push_back(c);
        if (c != '\n') continue;
        // Only the exact line "f" is intercepted; "F 14074000", for instance, goes to the server.
        if (line != "f\n" || how_ == Frequency::Relayed) {
            if (!send_all(server, line)) break;
        } else if (how_ == Frequency::Replaced) {
            if (!send_all(client, replacement_ + "\n")) break;
        } else {
            // A digit every 0.45 s, never the end of the line.
            bool gone = false;
            while (!stop_ && !gone) {
                gone = !send_all(client, "1");
                pollfd p{client, POLLIN, 0};
                if (::poll(&p, 1, 450) > 0) gone = true;  // the program left (or hung up)
            }
            break;
        }
        line.clear();
    }
    ::shutdown(server, SHUT_RDWR);
    // The shutdown above ends the other thread's recv. It must be joined here, as destroying a
    // running std::thread ends the process.
    back.join();
}

}  // namespace karven_test
