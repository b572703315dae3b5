#pragma once
// The answers the station gives for the operator at the QSO entry: an empty
// answer at "Frequenza:" and "Modo:" takes the rig's frequency (MHz, six
// decimals) and mode; with --fill-time, at "Data QSO:" and "Ora QSO:" the
// date (dd/mm/yy) and time (hh:mm) of the program's clock in UTC.

#include <optional>
#include <string>

#include "log/qso_prompts.h"
#include "platform/answer_filler.h"
#include "platform/machine.h"
#include "rig/transceiver.h"

namespace shell {

class StationAnswers final : public pc::AnswerFiller {
public:
    // `rig` may be null (no rig); both must outlive this.
    StationAnswers(const pc::Machine& machine, radio::Transceiver* rig, bool fill_time)
        : machine_(machine), rig_(rig), fill_time_(fill_time) {}

    std::optional<std::string> fill(pc::FillTag prompt) override;

private:
    const pc::Machine& machine_;
    radio::Transceiver* rig_;
    bool fill_time_;
};

}  // namespace shell
