/*
 * Runs the listener as a service until a signal ends it: an optional import of what was missed,
 * then the log is opened, the port bound, the signal handlers set and run() entered.
 * stop_listening reaches the running listener through g_listener, since a signal handler is passed
 * nothing but the signal number.
 */
#include "cli/wsjtx_log.h"

#include <csignal>
#include <cstdio>

#include "adif/import.h"

namespace cli {

namespace {

wsjtx::Listener* g_listener = nullptr;

extern "C" void stop_listening(int) {
    if (g_listener) g_listener->stop();
}

}  // namespace

int run_wsjtx_log(const WsjtxLogOptions& options) {
    if (options.catch_up) {
        // What the log missed while nothing listened, before listening:
        // the import skips what the log holds.
        adif::ImportOptions import;
        import.adif_path = *options.catch_up;
        import.log_path = options.log_path;
        if (adif::run_import(import) != 0)
            std::fprintf(stderr, "karven wsjtx-log: the catch-up from %s was not complete; listening all the same\n",
                         options.catch_up->c_str());
    }
    wsjtx::ListenerOptions lo;
    lo.at = options.listen;
    lo.log_path = options.log_path;
    lo.qso_lines = stdout;
    wsjtx::Listener listener(lo);
    if (const std::string error = listener.open_log(); !error.empty()) {
        std::fprintf(stderr, "karven wsjtx-log: %s; nothing stored\n", error.c_str());
        return 1;
    }
    if (const std::string error = listener.bind(); !error.empty()) {
        std::fprintf(stderr, "karven wsjtx-log: %s\n", error.c_str());
        return 2;
    }
    // A reader of standard output that has gone (`| head`) costs its lines,
    // not the service.
    std::signal(SIGPIPE, SIG_IGN);
    // Set before the handlers go in, so that the first signal already finds the listener.
    g_listener = &listener;
    struct sigaction action {};
    action.sa_handler = stop_listening;
    sigemptyset(&action.sa_mask);
    struct sigaction old_int {};
    struct sigaction old_term {};
    sigaction(SIGINT, &action, &old_int);
    sigaction(SIGTERM, &action, &old_term);
    std::printf("karven wsjtx-log: listening on UDP %s:%u, storing into %s\n", options.listen.host.c_str(),
                options.listen.port, options.log_path.c_str());
    // Into a pipe or file stdout is buffered in blocks; the flush shows this line at once.
    std::fflush(stdout);
    const bool written = listener.run();
    // The old handlers go back before g_listener is cleared and the listener, a local, is
    // destroyed.
    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGTERM, &old_term, nullptr);
    g_listener = nullptr;
    return written ? 0 : 1;
}

}  // namespace cli
