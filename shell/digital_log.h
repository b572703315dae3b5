#pragma once
// --wsjtx: the digital-mode programs' QSOs stored in log3 while the program
// runs, whatever the front end (wsjtx/listener.h says how). The listener
// has a thread of its own, started before the front end and the key script
// and stopped when the program ends; the screens are not touched, as the
// log is only appended to and each screen reads it afresh. What it meets
// goes to standard error, as the rig's faults do (cli::ListenerVoice); each
// QSO stored is said, while a front end shows the program, in its title
// for a few seconds (pc::Notice::Qso: "QSO stored: K1ABC 20m").

#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "cli/wsjtx_log.h"
#include "platform/front_end.h"
#include "wsjtx/listener.h"

namespace shell {

// The notice of a QSO stored, from its line in the log: its call (or name)
// and the band of its frequency.
std::string stored_notice(std::string_view line);

class DigitalLog final : private wsjtx::ListenerEvents {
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

    // The front end the QSOs stored are said on, from the listener's
    // thread, while one lives.
    class ShownOn {
    public:
        ShownOn(DigitalLog* log, pc::FrontEnd& front_end);
        ~ShownOn();
        ShownOn(const ShownOn&) = delete;
        ShownOn& operator=(const ShownOn&) = delete;

    private:
        DigitalLog* log_;
    };

private:
    // What the listener meets: told by voice_, and a QSO stored said on the
    // front end too.
    void fault(std::string_view from, const std::string& what) override { voice_->fault(from, what); }
    void stored(std::string_view line) override;
    void already_there(std::string_view line) override { voice_->already_there(line); }
    void waiting_for_log(const std::optional<core::LockHolder>& holder) override { voice_->waiting_for_log(holder); }
    void write_failed(int error) override { voice_->write_failed(error); }
    void written_again(std::size_t kept) override { voice_->written_again(kept); }

    std::mutex front_end_mutex_;
    pc::FrontEnd* front_end_ = nullptr;
    wsjtx::StatusBoard status_;
    std::unique_ptr<cli::ListenerVoice> voice_;
    std::unique_ptr<wsjtx::Listener> listener_;
    std::thread thread_;
    wsjtx::Unwritten left_;
};

}  // namespace shell
