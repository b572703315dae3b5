// karven: the station logbook. Picks the front end and runs the program.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "cli/subcommands.h"
#include "records/data_files.h"
#include "records/qso_record.h"
#include "shell/data_folder.h"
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

// --data[=DIR]: `folder` (as asked) made and entered, and then the folder
// itself, absolute; 0, or the exit status after saying why not.
int enter_data_folder(std::string& folder) {
    const std::string path = shell::data_folder_path(folder);
    if (path.empty()) {
        std::fputs("karven: --data: there is no home folder (HOME is not set); give --data=DIR\n", stderr);
        return 2;
    }
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec).lexically_normal();
    if (const std::string why = shell::enter_data_folder(path); !why.empty()) {
        std::fprintf(stderr, "karven: cannot keep the data in %s: %s\n", path.c_str(), why.c_str());
        return 2;
    }
    folder = ec ? path : absolute.string();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // A write past the file-size limit (ulimit -f) fails with EFBIG and is
    // reported like any failed write, instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    // Before any output is opened: none may take a data file's place (the
    // names of the current folder, whichever --data makes it).
    records::protect_data_files();
    // karven --data[=DIR] SUBCOMMAND ...: the subcommand in that folder.
    if (argc >= 3 && cli::is_subcommand(argv[2])) {
        const shell::ParseResult data = shell::parse_options(2, argv);
        if (data.options && data.options->data_folder) {
            std::string folder = *data.options->data_folder;
            if (const int status = enter_data_folder(folder)) return status;
            return *cli::run_subcommand(argc - 1, argv + 1);
        }
    }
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
    if (options.version) return cli::print_version();
    if (options.data_folder)
        if (const int status = enter_data_folder(*options.data_folder)) return status;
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
        options.digital_log = &digital_log;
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
