/*
 * Turns three termination signals into a number in one process-wide flag, which take() reads and
 * clears; the handler only stores it, as little else is permitted there.
 */
#include "platform/end_signals.h"

#include <array>
#include <csignal>

namespace pc {

namespace {

constexpr std::array<int, 3> kSignals = {SIGTERM, SIGHUP, SIGINT};
volatile std::sig_atomic_t g_signal = 0;
std::array<struct sigaction, kSignals.size()> g_old{};

extern "C" void note_end_signal(int sig) { g_signal = sig; }

}  // namespace

EndSignals::EndSignals() {
    g_signal = 0;
    struct sigaction action {};
    action.sa_handler = note_end_signal;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &action, &g_old[i]);
}

EndSignals::~EndSignals() {
    for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &g_old[i], nullptr);
    // Raised only once the old handlers are back; before that it would merely be noted again.
    if (const int sig = take()) std::raise(sig);
}

int EndSignals::take() {
    const int sig = g_signal;
    g_signal = 0;
    return sig;
}

}  // namespace pc
