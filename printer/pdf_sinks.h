#pragma once
// Print-job sinks that turn each job into a PDF: `pdf:FOLDER` (a file per
// job in a folder) and `pdf|COMMAND` (each job's PDF piped to a fresh run
// of a command, e.g. "lp -d Office"). Each job is printed from the printer's
// reset state, so nothing of one job (a setting, a command cut short that
// waits for parameter bytes) reaches the next. A job that gives no page
// (only settings, or swallowed whole by such a command) fails, and its raw
// bytes are kept as those of any failed job.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "core/clock.h"
#include "core/print_job.h"
#include "core/print_sinks.h"
#include "printer/pdf_renderer.h"

namespace printer {

// Each job as FOLDER/YYYYMMDD-HHMMSS-N.pdf, the time from `now`, N counting
// from 1 within the run (a name taken already moves on to the next N). The
// file is written under a hidden temporary name, flushed to the disk and
// renamed (core/output_file.h), so a viewer never sees half a file; the folder is created when
// missing. The temporary file is the job's own (a fresh random name made
// with O_EXCL in the folder, so no link there is followed and no other run
// shares it), and the final name is taken without replacing any file.
std::unique_ptr<core::PrintJobSink> make_pdf_folder_sink(std::string folder, std::function<core::CivilTime()> now,
                                                         Paper paper);

// Each job's PDF on the standard input of `/bin/sh -c COMMAND`, run by a
// core::CommandJobSink: the command must take it all and end with status 0
// within `time_limit`; otherwise it is stopped and the job fails. As there,
// the program ignores SIGPIPE, so a command that stops reading fails the
// job and does not end the program.
std::unique_ptr<core::PrintJobSink> make_pdf_command_sink(std::string command, Paper paper,
                                                          std::chrono::milliseconds time_limit = core::kPrintTimeout);

}  // namespace printer
