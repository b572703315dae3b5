#include "shell/run.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/headless/headless_front_end.h"
#include "platform/machine.h"
#include "core/input_file.h"
#include "core/module.h"
#include "platform/sdl/window_module.h"
#include "platform/headless/screen_recorder.h"
#include "rig/rig_module.h"
#include "shell/data_folder.h"
#include "shell/digital_log.h"
#include "shell/karven.h"
#include "shell/station_answers.h"
#include "shell/printer_target.h"

namespace shell {

namespace {

// Statuses 0 and 3 give way to the output failure; others, such as 255, are kept because they
// already tell of an error. Applying it twice changes nothing, which run_headless relies on after
// run_program has done the same for screenshots.
int output_failed(int status) { return status == 0 || status == 3 ? kOutputFailed : status; }

// --screens DIR: made if missing (its parent must exist), and writable.
// Empty, or why not.
std::string prepare_screens_dir(const std::string& dir) {
    // EEXIST is let through because the folder may be there already, but a regular file gives the
    // same error, so the kind is checked below.
    if (::mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) return std::strerror(errno);
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) return std::strerror(errno);
    // stat succeeded, so errno says nothing about this case and the reason is named directly.
    if (!S_ISDIR(st.st_mode)) return std::strerror(ENOTDIR);
    // Creating a file in a folder needs both write and search permission.
    if (::access(dir.c_str(), W_OK | X_OK) != 0) return std::strerror(errno);
    return {};
}

// Far more keys than any session presses; a script that goes on (a
// device, /dev/zero) is refused there instead of filling the memory.
constexpr std::size_t kMaxKeyScript = std::size_t{16} << 20;

// The whole key script, or false (and the reason in `why`). A stream: a
// FIFO is waited for as any reader of one waits (its writer may come
// later), standard input when none is named.
bool read_key_script(const std::string& path, std::string& text, std::string& why) {
    const int fd = core::open_stream(path.empty() ? "-" : path.c_str());
    const bool ok = fd >= 0 && core::read_bounded(fd, kMaxKeyScript, text);
    const int err = errno;
    if (fd >= 0) ::close(fd);
    if (!ok) why = err == EFBIG ? "it is longer than 16 MiB" : core::error_text(err);
    return ok;
}

}  // namespace

int run_program(pc::FrontEnd& front_end, const Options& options, pc::PrintDelivery print_delivery) {
    const DigitalLog::ShownOn qsos_shown(options.digital_log, front_end);
    if (!options.screens_dir.empty()) {
        if (const std::string why = prepare_screens_dir(options.screens_dir); !why.empty()) {
            std::fprintf(stderr, "karven: cannot write screens to %s: %s\n", options.screens_dir.c_str(), why.c_str());
            return 2;
        }
    }
    pc::MachineOptions mo;
    mo.printer_target = options.printer_target.empty() ? pc::kPrinterFallback : options.printer_target;
    mo.clock_start = options.clock_start;
    mo.print_delivery = print_delivery;
    std::string refused;
    // PDF pages are named from the machine's clock when the job was cut;
    // jobs are delivered only while the machine runs.
    const pc::Machine* running = nullptr;
    mo.printer_sink = make_print_job_sink(
        mo.printer_target, [&running] { return running->printer().job_time(); }, refused);
    if (!mo.printer_sink) {
        std::fprintf(stderr, "karven: %s\n", refused.c_str());
        return 2;
    }
    std::string fallback_notice;
    mo.printer_fallback = printer_fallback(fallback_notice);
    if (!fallback_notice.empty()) std::fprintf(stderr, "karven: %s\n", fallback_notice.c_str());
    pc::Machine machine(front_end, mo);
    running = &machine;
    machine.make_current();
    std::unique_ptr<pc::ScreenRecorder> recorder;
    if (!options.screens_dir.empty()) {
        recorder = std::make_unique<pc::ScreenRecorder>(options.screens_dir);
        machine.set_observer(recorder.get());
    }
    // The rig, opened now so that one that cannot be reached says so at
    // once; the program goes on without it and asks again at the next
    // empty answer.
    // Without the rig's module it is as a rig that cannot be opened: one
    // line says why, and the program goes on without a rig.
    std::unique_ptr<radio::Transceiver> rig;
    if (!options.rig_port.empty() || options.rig_model) {
        const radio::Settings settings{options.rig_port, options.rig_model.value_or(radio::kNetRigctlModel),
                                       options.rig_speed};
        std::string error;
        if (const auto* module = core::load_module<radio::RigModule>(error)) {
            rig = module->make_rig(settings);
            rig->open();
        } else {
            std::fprintf(stderr, "karven: rig %s: %s\n", radio::rig_label(settings).c_str(), error.c_str());
        }
    }
    StationAnswers answers(machine, rig.get(), options.fill_time, options.wsjtx_status);
    int status;
    try {
        status = shell::main(answers);
    } catch (const pc::ProgramExit& e) {
        status = e.status;
    }
    std::fflush(stdout);
    try {
        machine.finish(status);
    } catch (const pc::ProgramExit&) {}
    if (recorder && recorder->failed()) status = output_failed(status);
    return status;
}

int list_rig_models() {
    std::string error;
    const auto* module = core::load_module<radio::RigModule>(error);
    if (!module) {
        std::fprintf(stderr, "karven: --rig-list: %s\n", error.c_str());
        return 1;
    }
    for (const radio::Model& model : module->models())
        std::printf("%7d  %-24s %s\n", model.number, model.maker.c_str(), model.name.c_str());
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int run_headless(const Options& options) {
    std::string text, why;
    // The script is read and parsed whole before the front end exists, so a mistake near its end
    // stops the run before the first key is played.
    if (!read_key_script(options.keys_file, text, why)) {
        std::fprintf(stderr, "karven: cannot read the key script %s: %s\n",
                     options.keys_file.empty() ? "on standard input" : options.keys_file.c_str(), why.c_str());
        return 2;
    }
    pc::KeyScript script = pc::parse_key_script(std::move(text));
    if (!script.error.empty()) {
        std::fprintf(stderr, "karven: key script: %s at byte %zu\n", script.error.c_str(), script.error_offset);
        return 2;
    }
    pc::HeadlessFrontEnd front_end(std::move(script), pc::HeadlessOptions{options.speaker_file, options.wav_file});
    if (!front_end.start_error().empty()) {
        std::fprintf(stderr, "karven: %s\n", front_end.start_error().c_str());
        return 2;
    }
    const int status = run_program(front_end, options);
    return front_end.outputs_failed() ? output_failed(status) : status;
}

namespace {

// What the program runs on when the window cannot be had: no display to
// open, and so never a key.
class NoDisplay final : public pc::FrontEnd {
public:
    bool open_display() override { return false; }
    // No key can ever come, so waiting would hang; the exception ends the program and run_program
    // turns it into status 255.
    void wait_for_key(const pc::FrameView&, pc::KeyQueue&) override { throw pc::ProgramExit{255}; }
    // Time is only counted, not slept: a wait of 500 moves now_ms() on by 500 and returns at once.
    void wait(const pc::FrameView&, std::uint32_t delay_ms, pc::KeyQueue&) override { now_ms_ += delay_ms; }
    void poll(const pc::FrameView&, pc::KeyQueue&, Polling polling) override {
        // A loop that polls until a key comes would spin for ever here, so it ends like a wait for
        // a key. Other polls return with no key.
        if (polling == Polling::InLoop) throw pc::ProgramExit{255};
    }
    std::uint64_t now_ms() const override { return now_ms_; }
    void set_tone(std::uint32_t) override {}

private:
    std::uint64_t now_ms_ = 0;
};

}  // namespace

int run_window(const Options& options) {
    std::string error;
    const auto* window = core::load_module<pc::sdl::WindowModule>(error);
    if (!window) {
        std::fprintf(stderr, "karven: %s\n", error.c_str());
        NoDisplay none;
        return run_program(none, options, kPrintInBackground);
    }
    pc::sdl::WindowOptions window_options{options.scale, options.fullscreen, options.mute};
    if (options.data_folder) window_options.title = data_folder_title(*options.data_folder, home_folder());
    const auto front_end = window->make_window_front_end(window_options);
    return run_program(*front_end, options, kPrintInBackground);
}

}  // namespace shell
