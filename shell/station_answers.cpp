/*
 * Supplies the values for QSO prompts left unanswered and records a printed QSL in the
 * confirmations. For frequency and mode a rig, when there is one, is the sole source: the status
 * board is consulted just when the rig pointer is null, not when the rig fails. Those answers pass
 * through told(), which keeps the notice in step with the result. Date and time come from the
 * machine's clock and leave the notice alone.
 */
#include "shell/station_answers.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "adif/duplicate_keys.h"
#include "adif/text_fold.h"
#include "core/cp437.h"
#include "kit/held_file.h"
#include "records/confirmations.h"
#include "records/qso_record.h"

namespace shell {

namespace {

// The last Status's dial frequency plus Tx offset (MHz, six decimals), or
// its mode as one word of the log, whatever the datagram held.
std::optional<std::string> digital_answer(const wsjtx::StatusBoard& board, bool frequency) {
    const std::optional<wsjtx::StatusBoard::Dial> dial = board.last();
    if (!dial) return std::nullopt;
    if (frequency) {
        char text[64];
        // The dial value is in hertz, so 14075500 becomes "14.075500".
        std::snprintf(text, sizeof text, "%.6f", static_cast<double>(dial->hz) / 1e6);
        return std::string(text);
    }
    std::string word = adif::to_log_word(dial->mode, records::kFieldSize - 1).word;
    // A mode that folds to nothing counts as no answer, so the caller shows the notice instead of
    // filling in a blank.
    if (word.empty()) return std::nullopt;
    return word;
}

constexpr const char* kNoStatus = "no status heard from WSJT-X, JTDX or JS8Call yet";

}  // namespace

// An answer sends an empty notice, which withdraws an earlier reason; callers that have one can
// therefore pass "" as why.
std::optional<std::string> StationAnswers::told(std::optional<std::string> answer, const std::string& why) {
    machine_.notice(pc::Notice::Answer, answer ? std::string() : why);
    return answer;
}

std::optional<std::string> StationAnswers::answer(station_log::QsoPrompt prompt) {
    using station_log::QsoPrompt;
    char text[64];
    switch (prompt) {
        case QsoPrompt::Frequency:
            if (!rig_ && digital_) return told(digital_answer(*digital_, true), kNoStatus);
            if (!rig_) return std::nullopt;
            if (const auto hz = rig_->frequency_hz()) {
                std::snprintf(text, sizeof text, "%.6f", *hz / 1e6);
                return told(std::string(text), "");
            }
            return told(std::nullopt, rig_->failure());
        case QsoPrompt::Mode:
            if (!rig_ && digital_) return told(digital_answer(*digital_, false), kNoStatus);
            if (!rig_) return std::nullopt;
            if (std::optional<std::string> mode = rig_->mode()) return told(std::move(mode), "");
            return told(std::nullopt, rig_->failure());
        case QsoPrompt::Date:
        case QsoPrompt::Time: {
            if (!fill_time_) return std::nullopt;
            // The shift to UTC can change the day: 2000-01-01 00:30 in Rome fills in 31/12/99 and
            // 23:30.
            const core::CivilTime utc = core::utc_from_local(machine_.local_time());
            if (prompt == QsoPrompt::Date)
                std::snprintf(text, sizeof text, "%02d/%02d/%02d", utc.day % 100, utc.month % 100, utc.year % 100);
            else
                std::snprintf(text, sizeof text, "%02d:%02d", utc.hour % 100, utc.minute % 100);
            return std::string(text);
        }
    }
    return std::nullopt;
}

void StationAnswers::qsl_printed(const records::qso_record& rec) {
    const core::CivilTime utc = core::utc_from_local(machine_.local_time());
    // The day is packed as one decimal number, yyyymmdd: 1 December 1991 gives 19911201.
    const records::ConfirmationLine line{adif::duplicate_key(rec, rec.ora), records::Confirmation::Sent,
                                         static_cast<std::uint32_t>(utc.year * 10000 + utc.month * 100 + utc.day)};
    records::ConfirmationStore store(records::confirmations_path(records::kLogFile));
    kit::HeldFileWait held(records::kConfirmationsFile);
    const records::ConfirmationStore::Appended a = store.append({&line, 1}, held.waiting());
    if (a.outcome == records::ConfirmationStore::Outcome::Stopped) held.end_unstored(records::confirmation_text(line));
    // A failed append is reported with the line itself and the method then returns normally, so
    // the session goes on.
    if (a.outcome == records::ConfirmationStore::Outcome::Failed) {
        std::string text = records::confirmation_text(line);
        text.resize(text.size() - 2);  // its CR LF
        std::fprintf(stderr, "karven: cannot write %s: %s; the QSL printed is not kept as sent: %s\n",
                     records::kConfirmationsFile, std::strerror(a.error),
                     adif::terminal_safe(core::cp437::to_utf8(text)).c_str());
    }
}

}  // namespace shell
