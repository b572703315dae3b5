// karven: the station logbook. Picks the front end and runs the program.

#include <cstdio>

#include "cli/subcommands.h"
#include "platform/terminal/terminal_front_end.h"
#include "platform/terminal/tty.h"
#include "shell/options.h"
#include "shell/run.h"
#ifdef KARVEN_HAVE_SDL
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/window_front_end.h"
#endif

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
    std::unique_ptr<pc::Speaker> speaker;
#ifdef KARVEN_HAVE_SDL
    if (!options.mute) speaker = pc::sdl::open_audio_speaker();
#endif
    pc::term::TerminalOptions to;
    to.mode = pc::term::parse_terminal_mode(options.terminal_mode).value_or(pc::term::TerminalMode::Auto);
    to.scale = options.scale;
    to.speaker = speaker.get();
    auto front_end = pc::term::make_terminal_front_end(to);
    return shell::run_program(*front_end, options, [&](pc::Machine& machine) {
        front_end->show_drawing_of(machine.graphics(), machine.console());
    });
}

}  // namespace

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
        return 0;
    }
    if (options.terminal) return run_in_terminal(options);
    if (options.headless) return shell::run_headless(options);
#ifdef KARVEN_HAVE_SDL
    if (!options.speaker_file.empty() || !options.wav_file.empty() || !options.keys_file.empty()) {
        std::fprintf(stderr, "karven: --keys, --speaker and --wav need --headless\n%s", shell::usage_text());
        return 2;
    }
    auto front_end = pc::sdl::make_window_front_end({options.scale, options.fullscreen, options.mute});
    return shell::run_program(*front_end, options);
#else
    std::fputs("karven: this build has no window; run with --terminal or --headless\n", stderr);
    return 255;
#endif
}
