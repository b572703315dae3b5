#pragma once
// --wsjtx: the digital-mode programs' QSOs stored in log3 while the program
// runs, whatever the front end (wsjtx/listener.h says how). The listener
// has a thread of its own, started before the front end and the key script
// and stopped when the program ends; the screens are not touched, as the
// log is only appended to and each screen reads it afresh. What it meets
// goes to standard error, as the rig's faults do.

#include <memory>
#include <string>
#include <thread>

#include "wsjtx/listener.h"

namespace shell {

class DigitalLog {
public:
    DigitalLog() = default;
    ~DigitalLog();  // stops the listener, and waits for it
    DigitalLog(const DigitalLog&) = delete;
    DigitalLog& operator=(const DigitalLog&) = delete;

    // Loads the log's keys and binds the port: 0 when listening; else the
    // exit status (1: the log cannot be read; 2: the port cannot be had),
    // with a line on standard error.
    int start(const wsjtx::Endpoint& at, const std::string& log_path);
    // The last Status heard, for the QSO entry's empty answers.
    const wsjtx::StatusBoard* status() const { return &status_; }

private:
    wsjtx::StatusBoard status_;
    std::unique_ptr<wsjtx::Listener> listener_;
    std::thread thread_;
};

}  // namespace shell
