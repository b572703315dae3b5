#pragma once
// A record as the searches and the archive show it on the console.

#include "records/qso_record.h"

namespace station_log {

// The name search writes "Ora:", the date search and the archive "Ora".
enum class TimeLabel { WithColon, WithoutColon };

// Four lines and an empty one; the wavelength computed from the frequency.
void show_qso(const records::qso_record& rec, TimeLabel label);

}  // namespace station_log
