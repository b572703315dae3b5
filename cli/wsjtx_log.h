#pragma once
// karven wsjtx-log: the digital-mode programs' QSOs into the log with no
// screens, for running as a service (wsjtx/listener.h says how they are
// taken). A line on standard output when it listens, one per QSO stored or
// already in the log, and the counts at the end. It runs until SIGINT or
// SIGTERM: status 0, or 1 when QSOs could not be written (shown on
// standard error) or the log cannot be read; 2 when the port cannot be had.

#include <optional>
#include <string>

#include "records/qso_record.h"
#include "wsjtx/listener.h"

namespace cli {

struct WsjtxLogOptions {
    wsjtx::Endpoint listen;
    std::string log_path = records::kLogFile;
    std::optional<std::string> catch_up;  // an ADIF file imported first
};
int run_wsjtx_log(const WsjtxLogOptions& options);

}  // namespace cli
