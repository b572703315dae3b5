#pragma once
// The answers the station gives for the operator at the QSO entry: an empty
// answer at "Frequenza:" and "Modo:" takes the rig's frequency (MHz, six
// decimals) and mode, or without a rig those of the digital-mode program's
// last Status (its dial frequency plus the Tx audio offset); with
// --fill-time, at "Data QSO:" and "Ora QSO:" the date (dd/mm/yy) and time
// (hh:mm) of the program's clock in UTC. None of these: no answer. An empty
// frequency or mode answer that takes nothing says why in the title's
// notice (pc::Notice::Answer: the rig's failure, or no status heard yet),
// withdrawn at the next that takes one.
//
// A QSO whose QSL report was printed is kept as a paper QSL sent, on the
// day of the program's clock (UTC), in the log's confirmations (qsl1,
// records/confirmations.h): a line appended, nothing on the screens, log3
// as it was. Its lock is waited for as a typed record waits for log3's
// (kit/held_file.h); a write that fails is said on standard error.

#include <optional>
#include <string>

#include "log/qso_prompts.h"
#include "platform/machine.h"
#include "rig/transceiver.h"
#include "wsjtx/listener.h"

namespace shell {

class StationAnswers final : public station_log::AnswerSource {
public:
    // `rig` and `digital` may be null (none); all must outlive this.
    StationAnswers(pc::Machine& machine, radio::Transceiver* rig, bool fill_time,
                   const wsjtx::StatusBoard* digital = nullptr)
        : machine_(machine), rig_(rig), fill_time_(fill_time), digital_(digital) {}

    std::optional<std::string> answer(station_log::QsoPrompt prompt) override;
    void qsl_printed(const records::qso_record& rec) override;

private:
    // The answer, and the notice that says why when there is none.
    std::optional<std::string> told(std::optional<std::string> answer, const std::string& why);

    pc::Machine& machine_;
    radio::Transceiver* rig_;
    bool fill_time_;
    const wsjtx::StatusBoard* digital_;
};

}  // namespace shell
