// karven: the station logbook. Picks the front end and runs the program.

#include <cstdio>

#include "cli/subcommands.h"
#include "shell/options.h"
#include "shell/run.h"

int main(int argc, char** argv) {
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
    if (options.rig_list) return shell::list_rig_models();
    if (options.headless) return shell::run_headless(options);
    if (!options.speaker_file.empty() || !options.wav_file.empty() || !options.keys_file.empty()) {
        std::fprintf(stderr, "karven: --keys, --speaker and --wav need --headless\n%s", shell::usage_text());
        return 2;
    }
    return shell::run_window(options);
}
