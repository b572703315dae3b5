#pragma once
// The command line of the full-screen program.

#include <optional>
#include <string>

#include "core/clock.h"
#include "wsjtx/listener.h"

namespace shell {

class DigitalLog;

struct Options {
    bool headless = false;
    std::string keys_file;     // headless: key script; empty: standard input
    std::string screens_dir;   // both modes: screenshots at every key read
    std::string speaker_file;  // headless: speaker timeline
    std::string wav_file;      // headless: speaker as WAV
    std::string printer_target;
    std::optional<core::CivilTime> clock_start;
    int scale = 0;
    bool fullscreen = false;
    bool mute = false;
    bool help = false;
    bool version = false;
    // --data[=DIR]: the folder asked for ("" for --data alone; see
    // shell/data_folder.h); once entered, the folder itself, absolute.
    std::optional<std::string> data_folder;
    // The rig: used when --rig or --rig-model is given.
    std::string rig_port;
    std::optional<int> rig_model;
    int rig_speed = 0;
    bool rig_list = false;
    bool fill_time = false;  // empty date and time answers take the clock's UTC
    // --wsjtx [HOST:]PORT: the digital-mode programs' QSOs into the log.
    std::optional<wsjtx::Endpoint> wsjtx;
    // Set while its listener runs (not from the command line): the last
    // Status it heard, for empty answers when there is no rig, and the
    // listener, which says each QSO stored on the front end.
    const wsjtx::StatusBoard* wsjtx_status = nullptr;
    DigitalLog* digital_log = nullptr;
    // --terminal[=MODE]: the terminal front end; MODE auto, sixel, kitty or text
    bool terminal = false;
    std::string terminal_mode = "auto";
};

struct ParseResult {
    std::optional<Options> options;  // nullopt: bad command line
    std::string error;
};

ParseResult parse_options(int argc, const char* const* argv);
const char* usage_text();

}  // namespace shell
