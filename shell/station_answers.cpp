#include "shell/station_answers.h"

#include <cstdio>

#include "adif/text_fold.h"
#include "records/qso_record.h"

namespace shell {

std::optional<std::string> StationAnswers::fill(pc::Fill prompt) {
    char text[64];
    switch (prompt) {
    case pc::Fill::Frequency:
        if (!rig_ && digital_) {
            const auto dial = digital_->last();
            if (!dial) return std::nullopt;
            std::snprintf(text, sizeof text, "%.6f", static_cast<double>(dial->hz) / 1e6);
            return std::string(text);
        }
        if (!rig_) return std::nullopt;
        if (const auto hz = rig_->frequency_hz()) {
            std::snprintf(text, sizeof text, "%.6f", *hz / 1e6);
            return std::string(text);
        }
        return std::nullopt;
    case pc::Fill::Mode:
        if (!rig_ && digital_) {
            const auto dial = digital_->last();
            // One word of the log, whatever the datagram held.
            const std::string word = dial ? adif::to_log_word(dial->mode, station_log::kFieldSize - 1).word : "";
            if (word.empty()) return std::nullopt;
            return word;
        }
        if (!rig_) return std::nullopt;
        return rig_->mode();
    case pc::Fill::Date:
    case pc::Fill::Time: {
        if (!fill_time_) return std::nullopt;
        const pc::CivilTime utc = pc::utc_from_local(machine_.local_time());
        if (prompt == pc::Fill::Date)
            std::snprintf(text, sizeof text, "%02d/%02d/%02d", utc.day % 100, utc.month % 100, utc.year % 100);
        else
            std::snprintf(text, sizeof text, "%02d:%02d", utc.hour % 100, utc.minute % 100);
        return std::string(text);
    }
    case pc::Fill::None:
        break;
    }
    return std::nullopt;
}

}  // namespace shell
