#include "shell/run.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <sys/stat.h>

#include "platform/headless/headless_front_end.h"
#include "platform/machine.h"
#include "platform/headless/screen_recorder.h"
#include "shell/karven.h"

namespace shell {

int run_program(pc::FrontEnd& front_end, const Options& options, const std::function<void(pc::Machine&)>& wire) {
    pc::MachineOptions mo;
    mo.printer_target = options.printer_target.empty() ? "prn" : options.printer_target;
    mo.clock_start = options.clock_start;
    pc::Machine machine(front_end, mo);
    machine.make_current();
    if (wire) wire(machine);
    std::unique_ptr<pc::ScreenRecorder> recorder;
    if (!options.screens_dir.empty()) {
        ::mkdir(options.screens_dir.c_str(), 0777);
        recorder = std::make_unique<pc::ScreenRecorder>(options.screens_dir);
        machine.set_observer(recorder.get());
    }
    int status;
    try {
        status = shell::main();
    } catch (const pc::ProgramExit& e) {
        status = e.status;
    }
    std::fflush(stdout);
    try {
        machine.finish(status);
    } catch (const pc::ProgramExit&) {
    }
    return status;
}

int run_headless(const Options& options) {
    std::string text;
    if (options.keys_file.empty() || options.keys_file == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else {
        std::ifstream in(options.keys_file, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "karven: cannot read the key script %s\n", options.keys_file.c_str());
            return 2;
        }
        std::ostringstream ss;
        ss << in.rdbuf();
        text = ss.str();
    }
    pc::KeyScript script = pc::parse_key_script(text);
    if (!script.error.empty()) {
        std::fprintf(stderr, "karven: key script: %s at byte %zu\n", script.error.c_str(), script.error_offset);
        return 2;
    }
    pc::HeadlessFrontEnd front_end(std::move(script), pc::HeadlessOptions{options.speaker_file, options.wav_file});
    return run_program(front_end, options);
}

}  // namespace shell
