#pragma once
// Runs the full-screen program on a front end and gives its exit status.

#include "platform/front_end.h"
#include "platform/machine.h"
#include "shell/options.h"

namespace shell {

// The program ran, but --screens, --speaker or --wav could not be written in
// full. It takes the place of 0 and 3 (a run that looks complete); 1, 2 and
// 255 say more and stay.
inline constexpr int kOutputFailed = 4;

// Print jobs go in line for the headless front end (a script in virtual
// time), in the background where a person waits for the screens.
inline constexpr pc::PrintDelivery kPrintInBackground{.in_background = true};
int run_program(pc::FrontEnd& front_end, const Options& options, pc::PrintDelivery print_delivery = {});
// The headless front end, its key script read from --keys or standard input.
int run_headless(const Options& options);
// The window front end, opened from its module. When the module cannot be
// loaded, says why on standard error and ends as a run without a display
// does: the graphics error on standard output and status 255.
int run_window(const Options& options);
// --rig-list: hamlib's models on standard output; the exit status (1, with
// the reason, when the rig's module cannot be loaded).
int list_rig_models();

}  // namespace shell
