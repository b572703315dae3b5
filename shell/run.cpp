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
#include "rig/rig.h"
#include "shell/karven.h"
#include "shell/station_answers.h"

namespace shell {

int run_program(pc::FrontEnd& front_end, const Options& options) {
    pc::MachineOptions mo;
    mo.printer_target = options.printer_target.empty() ? "prn" : options.printer_target;
    mo.clock_start = options.clock_start;
    pc::Machine machine(front_end, mo);
    machine.make_current();
    std::unique_ptr<pc::ScreenRecorder> recorder;
    if (!options.screens_dir.empty()) {
        ::mkdir(options.screens_dir.c_str(), 0777);
        recorder = std::make_unique<pc::ScreenRecorder>(options.screens_dir);
        machine.set_observer(recorder.get());
    }
    // The rig, opened now so that one that cannot be reached says so at
    // once; the program goes on without it and asks again at the next
    // empty answer.
    std::unique_ptr<radio::Rig> rig;
    if (!options.rig_port.empty() || options.rig_model) {
        rig = std::make_unique<radio::Rig>(
            radio::Settings{options.rig_port, options.rig_model.value_or(radio::kNetRigctlModel), options.rig_speed});
        rig->open();
    }
    StationAnswers answers(machine, rig.get(), options.fill_time);
    if (rig || options.fill_time) machine.set_answer_filler(&answers);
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

int list_rig_models() {
    for (const radio::Model& model : radio::models())
        std::printf("%7d  %-24s %s\n", model.number, model.maker.c_str(), model.name.c_str());
    return std::fflush(stdout) == 0 ? 0 : 1;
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
