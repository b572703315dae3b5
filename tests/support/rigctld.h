#pragma once
// A real rig server for the tests: hamlib's rigctld on its dummy rig
// (model 1), on a free loopback port, started here and stopped by its
// process id. set() tunes it with rigctl, as a user would.

#include <netinet/in.h>

#include <string>
#include <sys/types.h>

namespace karven_test {

class Rigctld {
public:
    Rigctld();   // picks a free port and starts the server
    ~Rigctld();  // stops it
    Rigctld(const Rigctld&) = delete;
    Rigctld& operator=(const Rigctld&) = delete;

    // "127.0.0.1:PORT", what --rig takes.
    std::string address() const;
    int port() const { return port_; }

    // Starts the server on the same port again (after stop()).
    void start();
    void stop();    // SIGTERM, then waits for it
    void pause();   // SIGSTOP: connected, but answers nothing
    void resume();  // SIGCONT

    // rigctl -m 2 -r ADDRESS F hz M mode passband; false when rigctl failed.
    bool set(const std::string& hz, const std::string& mode, const std::string& passband = "0") const;

private:
    enum class Start { Listening, PortTaken };
    Start try_start();

    int port_ = 0;
    pid_t pid_ = -1;
};

// 127.0.0.1:port.
sockaddr_in loopback(int port);

// A loopback port nothing listens on at the moment of the call.
int free_loopback_port();

}  // namespace karven_test
