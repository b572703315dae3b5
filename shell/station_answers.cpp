#include "shell/station_answers.h"

#include <cstdio>

#include "adif/text_fold.h"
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
        std::snprintf(text, sizeof text, "%.6f", static_cast<double>(dial->hz) / 1e6);
        return std::string(text);
    }
    std::string word = adif::to_log_word(dial->mode, records::kFieldSize - 1).word;
    if (word.empty()) return std::nullopt;
    return word;
}

constexpr const char* kNoStatus = "no status heard from WSJT-X, JTDX or JS8Call yet";

}  // namespace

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

}  // namespace shell
