#pragma once
// Runs the full-screen program on a front end and gives its exit status.

#include <functional>

#include "platform/front_end.h"
#include "platform/machine.h"
#include "shell/options.h"

namespace shell {

// `wire` (when given) sees the machine before the program starts.
int run_program(pc::FrontEnd& front_end, const Options& options,
                const std::function<void(pc::Machine&)>& wire = {});
// The headless front end, its key script read from --keys or standard input.
int run_headless(const Options& options);

}  // namespace shell
