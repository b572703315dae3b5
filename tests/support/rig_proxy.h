#pragma once
// A relay between the program and a rig server (Rigctld) that answers the
// frequency requests ("f") itself, the way a faulty or hostile server
// would: with a line of its choosing, or one byte at a time, each just
// inside hamlib's limit for a byte, for ever. Everything else goes to the
// real server and back as it is. Listens on a free loopback port; its
// threads end with it.

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace karven_test {

class RigProxy {
public:
    enum class Frequency { Relayed, Replaced, Dribbled };
    // `server_port`: the real server's, on 127.0.0.1.
    RigProxy(int server_port, Frequency how, std::string replacement = {});
    ~RigProxy();
    RigProxy(const RigProxy&) = delete;
    RigProxy& operator=(const RigProxy&) = delete;

    std::string address() const;  // "127.0.0.1:PORT", what --rig takes

private:
    void accept_loop();
    void serve(int client);

    int server_port_;
    Frequency how_;
    std::string replacement_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<int> sockets_;  // shut down at the end, so no thread waits on
    std::vector<std::thread> threads_;
    std::thread acceptor_;
};

}  // namespace karven_test
