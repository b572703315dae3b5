#pragma once
// karven wsjtx-log: the digital-mode programs' QSOs into the log with no
// screens, for running as a service (wsjtx/listener.h says how they are
// taken). A line on standard output when it listens, one per QSO stored or
// already in the log, and the counts at the end; those lines never hold up
// storing or stopping (cli/line_writer.h). It binds its port first, so
// that what comes during a catch-up (--catch-up, an import of the
// digital-mode program's own log) waits in the socket's buffer. It runs
// until SIGINT, SIGTERM or SIGHUP: status 0, or 1 when QSOs could not be
// written (shown on standard error), the log cannot be read or the
// catch-up was not complete; 2 when the port cannot be had.
//
// ListenerVoice says what a listener meets, for wsjtx-log and for the
// program's --wsjtx (shell/digital_log.h) alike.

#include <optional>
#include <string>

#include "cli/line_writer.h"
#include "records/qso_record.h"
#include "wsjtx/listener.h"

namespace cli {

struct WsjtxLogOptions {
    wsjtx::Endpoint listen;
    std::string log_path = records::kLogFile;
    std::optional<std::string> catch_up;  // an ADIF file imported first
};
int run_wsjtx_log(const WsjtxLogOptions& options);

// What a listener meets, said with `name` ("karven wsjtx-log") at the start
// of every line: faults and waits on standard error, a line per QSO to
// `qso_lines` when there is one.
class ListenerVoice : public wsjtx::ListenerEvents {
public:
    ListenerVoice(std::string name, std::string log_path, LineWriter* qso_lines)
        : name_(std::move(name)), log_path_(std::move(log_path)), qso_lines_(qso_lines) {}
    void fault(std::string_view from, const std::string& what) override;
    void stored(std::string_view line) override;
    void already_there(std::string_view line) override;
    void waiting_for_log(const std::optional<core::LockHolder>& holder) override;
    void write_failed(int error) override;
    void written_again(std::size_t kept) override;
    // Against the station file (records/station_file.h): when it has no
    // call or locator, or another, said once as a line of `qso_lines`, with
    // the command that sets it. The file is never written from here.
    void station_heard(std::string_view call, std::string_view grid) override;
    // The end: the QSOs that could not be written, on standard error as
    // the log's lines (false when there were any), and the counts.
    bool ended(const wsjtx::Unwritten& left, const wsjtx::Counts& counts) const;

private:
    std::string name_;
    std::string log_path_;
    LineWriter* qso_lines_;
};

}  // namespace cli
