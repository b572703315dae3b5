/*
 * Turns the command line into an Options value, or into one sentence saying why it is refused.
 * parse_options walks the arguments once from left to right over the defaults, and the first bad
 * one ends the walk. A later value replaces an earlier one for the same option. Apart from the
 * rig's speed, options are judged one at a time here; whether they fit together, such as --keys
 * without --headless, is tested by main once the parse has succeeded.
 */
#include "shell/options.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "core/module.h"
#include "rig/rig_module.h"

namespace shell {

namespace {

// A whole number from `min` to `max`, nothing around it.
std::optional<long> whole_number(const std::string& v, long min, long max) {
    char* end = nullptr;
    // strtol reports overflow through errno but does not clear it on success, so an older error
    // would make a good number look bad.
    errno = 0;
    const long n = std::strtol(v.c_str(), &end, 10);
    // An empty text leaves `end` on the terminating zero with n at 0, so it needs its own test.
    // "12x" stops at the x and is refused.
    if (v.empty() || *end != '\0' || errno != 0 || n < min || n > max) return std::nullopt;
    return n;
}

}  // namespace

// The ranges, modes and defaults described here are set in parse_options and Options and must
// change together with them. The text ends with a newline because main prints the subcommands'
// help straight after it.
const char* usage_text() {
    return "usage: karven [options]\n"
           "       karven SUBCOMMAND [arguments]   (below)\n"
           "  --headless          no window and no sound; virtual time (automation, tests)\n"
           "  --keys FILE         headless: the key script (default: standard input)\n"
           "  --screens DIR       write DIR/NNNN.png and DIR/NNNN.txt at every key read\n"
           "  --speaker FILE      headless: write the speaker timeline (ms and Hz per line)\n"
           "  --wav FILE          headless: write the speaker as a 48 kHz WAV file\n"
           "  --printer TARGET    a file or device to append to, |command, pdf:FOLDER (a PDF\n"
           "                      file per page) or pdf|command (each page's PDF piped to\n"
           "                      it); default: the environment variable KARVEN_PRINTER,\n"
           "                      else prn\n"
           "  --clock \"YYYY-MM-DD HH:MM:SS\"  start the clock at that local time\n"
           "  --scale N           window, terminal images: whole scale factor (at most what fits)\n"
           "  --fullscreen        window: start in full screen (Alt+Enter toggles)\n"
           "  --mute              window, terminal: silence the speaker\n"
           "  --rig PORT          read the rig's frequency and mode at the QSO entry: HOST:PORT\n"
           "                      of a running rigctld, or a serial device with --rig-model\n"
           "  --rig-model N       hamlib's model number of the rig (default 2: rigctld)\n"
           "  --rig-speed BAUD    the rig's serial speed (default: the model's)\n"
           "  --rig-list          list hamlib's models: number, maker, model\n"
           "  --fill-time         at the QSO entry, an empty date or time takes the clock's, in UTC\n"
           "  --wsjtx [HOST:]PORT store in the log the QSOs WSJT-X, JTDX or JS8Call announce over\n"
           "                      UDP (e.g. 2237; see karven wsjtx-log --help), each said in the\n"
           "                      title; without --rig, empty frequency and mode answers take theirs\n"
           "  --terminal[=MODE]   in this terminal (also over SSH); MODE: auto (default),\n"
           "                      sixel, kitty (the screen as an image) or text\n"
           "  --data[=DIR]        keep the data in DIR (made when missing; --data alone:\n"
           "                      ~/karven): the program works there, as if started there;\n"
           "                      also before a subcommand (karven --data check)\n"
           "  --help              this text\n"
           "  --version           the program's version\n";
}

// argv[0] is skipped and nothing from argv[argc] on is looked at. main relies on this for "karven
// --data check": it passes 2 as argc, so that "check" is not seen here and taken for a misplaced
// folder.
ParseResult parse_options(int argc, const char* const* argv) {
    Options o;
    // Read before the arguments, so that --printer replaces it. A variable that is set but empty
    // counts as not set.
    if (const char* env = std::getenv("KARVEN_PRINTER"); env && *env) o.printer_target = env;
    // A refusal carries no options at all, so the caller cannot go on with a half-filled set.
    auto bad = [](std::string why) { return ParseResult{std::nullopt, std::move(why)}; };
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        // Takes the next argument and moves `i` past it, so that the loop does not read it again
        // as an option. The argument is taken as it stands, even with a leading dash. At the end
        // of the line it returns false and leaves `out` alone.
        auto value = [&](std::string& out) -> bool {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--headless")
            o.headless = true;
        else if (a == "--fullscreen")
            o.fullscreen = true;
        else if (a == "--mute")
            o.mute = true;
        else if (a == "--help" || a == "-h")
            o.help = true;
        else if (a == "--version")
            o.version = true;
        else if (a == "--data") {
            // The folder follows an equals sign, so that --data alone can
            // name the usual one (the desktop's menu entry starts it so).
            if (i + 1 < argc && argv[i + 1][0] != '-')
                return bad("--data takes its folder after an equals sign: --data=" + std::string(argv[i + 1]));
            // Empty but present: the option was given without a folder, while nullopt means that
            // it was not given.
            o.data_folder = "";
        } else if (a.starts_with("--data=")) {
            o.data_folder = std::string(a.substr(std::string_view("--data=").size()));
            // Plain --data already stores the empty string, so letting one through here would
            // quietly choose the usual folder.
            if (o.data_folder->empty()) return bad("--data= needs a folder");
        } else if (a == "--keys") {
            if (!value(o.keys_file)) return bad("--keys needs a file");
        } else if (a == "--screens") {
            if (!value(o.screens_dir)) return bad("--screens needs a folder");
        } else if (a == "--speaker") {
            if (!value(o.speaker_file)) return bad("--speaker needs a file");
        } else if (a == "--wav") {
            if (!value(o.wav_file)) return bad("--wav needs a file");
        } else if (a == "--printer") {
            // An empty target on the command line is an error, unlike an empty KARVEN_PRINTER.
            if (!value(o.printer_target) || o.printer_target.empty()) return bad("--printer needs a target");
        } else if (a == "--clock") {
            if (!value(v)) return bad("--clock needs \"YYYY-MM-DD HH:MM:SS\"");
            // Date and time must arrive as one argument, hence the quotes in the usage text.
            o.clock_start = core::parse_clock(v);
            if (!o.clock_start) return bad("--clock needs \"YYYY-MM-DD HH:MM:SS\", not \"" + v + "\"");
        } else if (a == "--scale") {
            if (!value(v)) return bad("--scale needs a whole number");
            char* end = nullptr;
            const long n = std::strtol(v.c_str(), &end, 10);
            // errno is not needed here: a number too big for long comes back as LONG_MAX or
            // LONG_MIN, both outside 1 to 16. As 0 is refused, a scale of 0 in Options means that
            // --scale was not given.
            if (v.empty() || *end != '\0' || n < 1 || n > 16) return bad("--scale needs a whole number from 1 to 16");
            o.scale = static_cast<int>(n);
        } else if (a == "--rig") {
            if (!value(o.rig_port) || o.rig_port.empty())
                return bad("--rig needs HOST:PORT of a rigctld or a serial device");
        } else if (a == "--rig-model") {
            if (!value(v)) return bad("--rig-model needs hamlib's model number (--rig-list)");
            // The upper limit keeps the number within an int for the casts below.
            const auto n = whole_number(v, 1, INT_MAX);
            // Without the rig's module hamlib's list cannot be asked: the
            // number is taken as it is, and the run says why it has no rig.
            std::string no_module;
            // The module is opened only for a number that passed, so "abc" is refused without
            // loading it.
            const auto* rig = n ? core::load_module<radio::RigModule>(no_module) : nullptr;
            if (!n || (rig && !rig->model_known(static_cast<int>(*n))))
                return bad("--rig-model: hamlib has no model \"" + v + "\" (--rig-list)");
            o.rig_model = static_cast<int>(*n);
        } else if (a == "--rig-speed") {
            if (!value(v)) return bad("--rig-speed needs a baud rate");
            // The limit also fits an int. Whether the rig's model can work at this speed is not
            // asked here.
            const auto n = whole_number(v, 1, 10000000);
            if (!n) return bad("--rig-speed needs a baud rate, not \"" + v + "\"");
            o.rig_speed = static_cast<int>(*n);
        } else if (a == "--rig-list") {
            // Only noted: the rest of the line must still parse, and main enters the data folder
            // before it lists the models.
            o.rig_list = true;
        } else if (a == "--fill-time") {
            o.fill_time = true;
        } else if (a == "--wsjtx") {
            std::string error;
            if (!value(v)) return bad("--wsjtx needs [HOST:]PORT, e.g. 2237");
            o.wsjtx = wsjtx::parse_endpoint(v, error);
            if (!o.wsjtx) return bad("--wsjtx: " + error);
        } else if (a == "--terminal" || a.starts_with("--terminal=")) {
            o.terminal = true;
            // Anything longer than the bare word has the equals sign, as the test above lets
            // nothing else in. "--terminal=" gives an empty mode, which is refused below. A bare
            // --terminal leaves the mode as it was, "auto" unless an earlier one changed it.
            if (a.size() > std::string_view("--terminal").size()) {
                o.terminal_mode = std::string(a.substr(std::string_view("--terminal=").size()));
                if (o.terminal_mode != "auto" && o.terminal_mode != "sixel" && o.terminal_mode != "kitty" &&
                    o.terminal_mode != "text")
                    return bad("--terminal=MODE needs auto, sixel, kitty or text, not \"" + o.terminal_mode + "\"");
            }
        } else {
            // Stray words end here too, since options take their values before the loop comes to
            // them.
            return bad("unknown option " + std::string(a));
        }
    }
    // Tested after the loop so that --rig-speed may come before --rig. A model alone is enough to
    // name a rig. Speed 0 cannot be given, so it stands for no --rig-speed.
    if (o.rig_speed != 0 && o.rig_port.empty() && !o.rig_model) return bad("--rig-speed needs --rig");
    return ParseResult{o, {}};
}

}  // namespace shell
