#pragma once
// The QSO entry's prompts that the station can answer itself: where the
// entry screen (log/add_num.cpp) and the program's answers
// (shell/station_answers.h: the rig's frequency and mode, the clock's date
// and time) meet. The PC carries them as plain tags (platform/answer_filler.h).

#include <optional>

#include "platform/answer_filler.h"

namespace station_log {

enum class QsoPrompt : int { Frequency = 1, Mode, Date, Time };

constexpr pc::FillTag fill_tag(QsoPrompt prompt) { return pc::FillTag{static_cast<int>(prompt)}; }
// The prompt a tag marks, or nullopt for any other.
constexpr std::optional<QsoPrompt> qso_prompt(pc::FillTag tag) {
    const int n = static_cast<int>(tag);
    if (n < static_cast<int>(QsoPrompt::Frequency) || n > static_cast<int>(QsoPrompt::Time)) return std::nullopt;
    return static_cast<QsoPrompt>(n);
}

}  // namespace station_log
