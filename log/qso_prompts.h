#pragma once
// The QSO entry's prompts that the station can answer itself, and who
// answers them: an empty answer (Enter alone) at "Frequenza:", "Modo:",
// "Data QSO:" or "Ora  QSO:" is asked of the AnswerSource the entry screen
// (log/add_num.cpp) is given (shell/station_answers.h: the rig's frequency
// and mode, the digital-mode program's, the clock's date and time). Its
// text is then taken as if typed (platform/answer_filler.h).

#include <optional>
#include <string>

#include "records/qso_record.h"

namespace station_log {

enum class QsoPrompt { Frequency, Mode, Date, Time };

class AnswerSource {
public:
    virtual ~AnswerSource() = default;
    // The answer for an empty line at `prompt` (code-page-437 bytes, one
    // word), or nullopt: the prompt waits on for a typed one.
    virtual std::optional<std::string> answer(QsoPrompt prompt) = 0;
    // The QSO's QSL report was just printed: the station keeps it as a
    // paper QSL sent (shell/station_answers.h). Nothing on the screen.
    virtual void qsl_printed(const records::qso_record& rec) { (void)rec; }
};

}  // namespace station_log
