#include "shell/digital_log.h"

#include <csignal>
#include <cstdio>
#include <pthread.h>

namespace shell {

int DigitalLog::start(const wsjtx::Endpoint& at, const std::string& log_path) {
    voice_ = std::make_unique<cli::ListenerVoice>("karven: --wsjtx", log_path, nullptr);
    wsjtx::ListenerOptions o;
    o.at = at;
    o.log_path = log_path;
    o.events = voice_.get();
    o.status = &status_;
    listener_ = std::make_unique<wsjtx::Listener>(o);
    if (const std::string error = listener_->bind(); !error.empty()) {
        std::fprintf(stderr, "karven: --wsjtx: %s\n", error.c_str());
        return 2;
    }
    if (const std::string error = listener_->open_log(); !error.empty()) {
        std::fprintf(stderr, "karven: --wsjtx: %s; nothing stored\n", error.c_str());
        return 1;
    }
    // Signals are the front end's: the thread starts with them all blocked.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &old);
    thread_ = std::thread([this] { left_ = listener_->run(); });
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return 0;
}

int DigitalLog::finish(int status) {
    if (!thread_.joinable()) return status;
    listener_->stop();
    thread_.join();
    const bool written = voice_->ended(left_, listener_->counts());
    return written || status != 0 ? status : 1;
}

DigitalLog::~DigitalLog() { finish(0); }

}  // namespace shell
