#pragma once
// Print-job sinks that turn each job into a PDF: `pdf:FOLDER` (a file per
// job in a folder) and `pdf|COMMAND` (each job's PDF piped to a fresh run
// of a command, e.g. "lp -d Office"). Both keep one virtual printer for the
// whole run, so settings carry over from job to job as on a real printer;
// a job that prints nothing (only settings) delivers nothing.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/print_job.h"
#include "platform/print_sinks.h"
#include "printer/pdf_renderer.h"

namespace printer {

// Each job as FOLDER/YYYYMMDD-HHMMSS-N.pdf, the time from `now`, N counting
// from 1 within the run (a name taken already moves on to the next N). The
// file is written under a hidden temporary name, flushed to the disk and
// renamed, so a viewer never sees half a file; the folder is created when
// missing.
std::unique_ptr<pc::PrintJobSink> make_pdf_folder_sink(std::string folder, std::function<pc::CivilTime()> now,
                                                       Paper paper);

// Each job's PDF on the standard input of `/bin/sh -c COMMAND`, run by a
// pc::CommandJobSink: the command must take it all and end with status 0
// within `time_limit`; otherwise it is stopped and the job fails. As there,
// the program ignores SIGPIPE, so a command that stops reading fails the
// job and does not end the program.
std::unique_ptr<pc::PrintJobSink> make_pdf_command_sink(std::string command, Paper paper,
                                                        std::chrono::milliseconds time_limit = pc::kPrintTimeout);

}  // namespace printer
