#pragma once
// Runs the full-screen program on a front end and gives its exit status.

#include "platform/front_end.h"
#include "shell/options.h"

namespace shell {

int run_program(pc::FrontEnd& front_end, const Options& options);
// The headless front end, its key script read from --keys or standard input.
int run_headless(const Options& options);
// --rig-list: hamlib's models on standard output; the exit status.
int list_rig_models();

}  // namespace shell
