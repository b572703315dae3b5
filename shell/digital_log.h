#pragma once
// --wsjtx: the digital-mode programs' QSOs stored in log3 while the program
// runs, whatever the front end (wsjtx/listener.h says how). The listener
// has a thread of its own, started before the front end and the key script
// and stopped when the program ends; the screens are not touched, as the
// log is only appended to and each screen reads it afresh. What it meets
// goes to standard error, as the rig's faults do (cli::ListenerVoice).

#include <memory>
#include <string>
#include <thread>

#include "cli/wsjtx_log.h"
#include "wsjtx/listener.h"

namespace shell {

class DigitalLog {
public:
    DigitalLog() = default;
    ~DigitalLog();  // finish(0), when not finished
    DigitalLog(const DigitalLog&) = delete;
    DigitalLog& operator=(const DigitalLog&) = delete;

    // Binds the port and loads the log's keys: 0 when listening; else the
    // exit status (2: the port cannot be had; 1: the log cannot be read),
    // with a line on standard error.
    int start(const wsjtx::Endpoint& at, const std::string& log_path);
    // The last Status heard, for the QSO entry's empty answers.
    const wsjtx::StatusBoard* status() const { return &status_; }
    // The program ends with `status`: the listener is stopped (a wait for
    // the log's lock with it) and waited for. QSOs it could not write are
    // said on standard error as the log's lines, and a status of 0 becomes
    // 1; any other is kept.
    int finish(int status);

private:
    wsjtx::StatusBoard status_;
    std::unique_ptr<cli::ListenerVoice> voice_;
    std::unique_ptr<wsjtx::Listener> listener_;
    std::thread thread_;
    wsjtx::Unwritten left_;
};

}  // namespace shell
