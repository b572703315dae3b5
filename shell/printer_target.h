#pragma once
// From the printer target given on the command line (or KARVEN_PRINTER) to
// where print jobs go.

#include <functional>
#include <memory>
#include <string>

#include "core/clock.h"
#include "core/print_job.h"

namespace shell {

// "|command": the command is run once per job; a blank command is refused. "pdf:FOLDER": each job
// rendered as an A4 PDF page the moment it ends and written to FOLDER as
// YYYYMMDD-HHMMSS-N.pdf, the time from `now` (printer/pdf_sinks.h).
// "pdf|command": each job's PDF piped to a fresh run of the command. The
// PDF targets open the module karven-pdf.so and are refused when it
// cannot be loaded.
// Anything else is a path, appended to. nullptr, with the reason in
// `error`, when the target is refused: a path, or a PDF folder, that leads
// to one of the data files (log3, telefon2, freq2 in the current folder)
// by its name, a symbolic link or a hard link, whether the data file
// exists yet or not; a PDF target with no folder or command.
std::shared_ptr<core::PrintJobSink> make_print_job_sink(const std::string& target, std::function<core::CivilTime()> now,
                                                        std::string& error);

// Where a job the printer could not take is kept: prn, or, when prn leads
// to a data file (a link to log3), the first prn.N that is free, with a
// `notice` saying so for standard error (empty otherwise).
std::string printer_fallback(std::string& notice);

}  // namespace shell
