// karven: the station logbook. Picks the front end and runs the program.

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "cli/subcommands.h"
#include "records/qso_record.h"
#include "shell/digital_log.h"
#include "core/module.h"
#include "platform/sdl/window_module.h"
#include "platform/terminal/messages.h"
#include "platform/terminal/terminal_front_end.h"
#include "platform/terminal/terminfo.h"
#include "platform/terminal/tty.h"
#include "shell/options.h"
#include "shell/run.h"

namespace {

// --terminal: the program in the terminal it was started from, with the
// speaker through SDL's audio alone where there is SDL.
int run_in_terminal(const shell::Options& options) {
    if (!options.speaker_file.empty() || !options.wav_file.empty() || !options.keys_file.empty()) {
        std::fprintf(stderr, "karven: --keys, --speaker and --wav need --headless\n%s", shell::usage_text());
        return 2;
    }
    if (options.headless) {
        std::fputs("karven: --terminal and --headless exclude each other\n", stderr);
        return 2;
    }
    if (!pc::term::stdio_is_terminal()) {
        std::fputs("karven: --terminal needs a terminal on standard input and standard output\n", stderr);
        return 2;
    }
    if (std::string why; !pc::term::describe_terminal(std::getenv("TERM"), pc::term::Codeset::of_locale(), why)) {
        std::fprintf(stderr, "karven: %s\n", why.c_str());
        return 2;
    }
    // From here on the program's messages (and ALSA's) do not go over the
    // screen: the title shows them, and they are written again at the end.
    pc::term::capture_messages();
    // The speaker comes from the window's module (SDL's audio alone); with
    // no module or no audio device the terminal is silent, in the same time.
    std::unique_ptr<pc::Speaker> speaker;
    if (!options.mute) {
        std::string error;
        if (const auto* sdl = core::load_module<pc::sdl::WindowModule>(error)) speaker = sdl->open_audio_speaker();
    }
    pc::term::TerminalOptions to;
    to.mode = pc::term::parse_terminal_mode(options.terminal_mode).value_or(pc::term::TerminalMode::Auto);
    to.scale = options.scale;
    to.speaker = speaker.get();
    auto front_end = pc::term::make_terminal_front_end(to);
    return shell::run_program(*front_end, options, shell::kPrintInBackground);
}

}  // namespace

int main(int argc, char** argv) {
    // A write past the file-size limit (ulimit -f) fails with EFBIG and is
    // reported like any failed write, instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    if (const auto status = cli::run_subcommand(argc, argv)) return *status;
    const shell::ParseResult parsed = shell::parse_options(argc, argv);
    if (!parsed.options) {
        std::fprintf(stderr, "karven: %s\n%s", parsed.error.c_str(), shell::usage_text());
        return 2;
    }
    shell::Options options = *parsed.options;
    if (options.help) {
        std::fputs(shell::usage_text(), stdout);
        std::fputs(cli::subcommands_help(), stdout);
        return 0;
    }
    // A printer whose reader has gone is a failed print job (EPIPE), not
    // the end of the program. Commands the program starts get the default
    // dispositions back.
    std::signal(SIGPIPE, SIG_IGN);
    if (options.rig_list) return shell::list_rig_models();
    // Before the front end and the key script, so that QSOs are stored
    // while either waits.
    shell::DigitalLog digital_log;
    if (options.wsjtx) {
        if (const int status = digital_log.start(*options.wsjtx, records::kLogFile)) return status;
        options.wsjtx_status = digital_log.status();
    }
    // What the listener could not write makes the end a failure.
    if (options.terminal) return digital_log.finish(run_in_terminal(options));
    if (options.headless) return digital_log.finish(shell::run_headless(options));
    if (!options.speaker_file.empty() || !options.wav_file.empty() || !options.keys_file.empty()) {
        std::fprintf(stderr, "karven: --keys, --speaker and --wav need --headless\n%s", shell::usage_text());
        return digital_log.finish(2);
    }
    return digital_log.finish(shell::run_window(options));
}
