#pragma once
// From the printer target given on the command line (or KARVEN_PRINTER) to
// where print jobs go.

#include <memory>
#include <string>

#include "platform/print_job.h"

namespace shell {

// "|command": the command is run once per job. Anything else is a path,
// appended to. nullptr, with the reason in `error`, when the target is
// refused: a path that leads to one of the data files (log3, telefon2,
// freq2 in the current folder) by its name, a symbolic link or a hard
// link, whether the data file exists yet or not.
std::shared_ptr<pc::PrintJobSink> make_print_job_sink(const std::string& target, std::string& error);

}  // namespace shell
