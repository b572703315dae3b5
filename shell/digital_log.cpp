/*
 * Runs the listener on its own thread and passes on what it stores. start binds the port and opens
 * the log on the caller's thread, so either failure becomes an exit status before a thread exists.
 * From then on stored is called from the listener's thread, and the front end pointer it shares
 * with ShownOn is touched only under the mutex.
 */
#include "shell/digital_log.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <pthread.h>
#include <vector>

#include "adif/qso_fields.h"
#include "core/cp437.h"
#include "records/qso_record.h"

namespace shell {

std::string stored_notice(std::string_view line) {
    std::vector<std::string_view> words;
    for (std::size_t at = 0; at < line.size() && words.size() < records::kQsoWords;) {
        const std::size_t start = line.find_first_not_of(" \t\r\n", at);
        if (start == std::string_view::npos) break;
        const std::size_t end = std::min(line.find_first_of(" \t\r\n", start), line.size());
        words.push_back(line.substr(start, end - start));
        at = end;
    }
    if (words.empty()) return "QSO stored";
    // The log's words are code page 437: shown as their glyphs, so that no
    // byte of them can drive the terminal.
    std::string text = "QSO stored: " + core::cp437::to_utf8(words[0], core::cp437::Controls::AsGraphics);
    if (words.size() > 3) {
        const std::string freq(words[3]);
        char* end = nullptr;
        const float mhz = std::strtof(freq.c_str(), &end);
        // The whole word must be a number for a band to be added: 14.079500 gives 20m, while
        // 14,074 leaves the call alone.
        if (end && *end == '\0')
            if (const auto hz = adif::frequency_hz(mhz))
                if (const char* band = adif::band_for(*hz)) text += " " + std::string(band);
    }
    return text;
}

DigitalLog::ShownOn::ShownOn(DigitalLog* log, pc::FrontEnd& front_end) : log_(log) {
    if (!log_) return;
    const std::lock_guard lock(log_->front_end_mutex_);
    log_->front_end_ = &front_end;
}

DigitalLog::ShownOn::~ShownOn() {
    if (!log_) return;
    const std::lock_guard lock(log_->front_end_mutex_);
    log_->front_end_ = nullptr;
}

void DigitalLog::stored(std::string_view line) {
    voice_->stored(line);
    const std::lock_guard lock(front_end_mutex_);
    // The lock is held through the notice, so ShownOn's destructor waits for it and the front end
    // cannot go away halfway.
    if (front_end_) front_end_->notice(pc::Notice::Qso, stored_notice(line));
}

int DigitalLog::start(const wsjtx::Endpoint& at, const std::string& log_path) {
    voice_ = std::make_unique<cli::ListenerVoice>("karven: --wsjtx", log_path, nullptr);
    wsjtx::ListenerOptions o;
    o.at = at;
    o.log_path = log_path;
    o.events = this;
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
    // A new thread inherits its creator's mask, so the old one is put back only once the thread is
    // made.
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return 0;
}

int DigitalLog::finish(int status) {
    // No thread runs when start failed or finish was already called, so the destructor's second
    // call does nothing.
    if (!thread_.joinable()) return status;
    listener_->stop();
    thread_.join();
    // left_ is written by the listener's thread and needs no lock here because the join comes
    // first.
    const bool written = voice_->ended(left_, listener_->counts());
    return written || status != 0 ? status : 1;
}

DigitalLog::~DigitalLog() { finish(0); }

}  // namespace shell
