// karven: the station logbook. Picks the front end and runs the program.

#include <csignal>
#include <cstdio>

#include "cli/subcommands.h"
#include "shell/options.h"
#include "shell/run.h"

int main(int argc, char** argv) {
    // A write past the file-size limit (ulimit -f) fails with EFBIG and is
    // reported like any failed write, instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    if (const auto status = adif::run_subcommand(argc, argv)) return *status;
    const shell::ParseResult parsed = shell::parse_options(argc, argv);
    if (!parsed.options) {
        std::fprintf(stderr, "karven: %s\n%s", parsed.error.c_str(), shell::usage_text());
        return 2;
    }
    const shell::Options& options = *parsed.options;
    if (options.help) {
        std::fputs(shell::usage_text(), stdout);
        std::fputs(adif::subcommands_help(), stdout);
        return 0;
    }
    // A printer whose reader has gone is a failed print job (EPIPE), not
    // the end of the program. Commands the program starts get the default
    // dispositions back.
    std::signal(SIGPIPE, SIG_IGN);
    if (options.rig_list) return shell::list_rig_models();
    if (options.headless) return shell::run_headless(options);
    if (!options.speaker_file.empty() || !options.wav_file.empty() || !options.keys_file.empty()) {
        std::fprintf(stderr, "karven: --keys, --speaker and --wav need --headless\n%s", shell::usage_text());
        return 2;
    }
    return shell::run_window(options);
}
