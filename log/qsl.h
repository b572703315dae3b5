#pragma once
// The QSL report of a QSO just stored: offered after the entry, sent to the
// printer, then shown the same way on the screen.

#include <string>

#include "log/qso_prompts.h"
#include "records/qso_record.h"

namespace station_log {

// Asks whether to print; on yes prints the card (the time of printing read
// once), tells the station it was printed, and shows it, then waits for a
// key. `wavelength` is the text shown for the record's wavelength on the
// entry screen.
void print_qsl(const records::qso_record& rec, const std::string& wavelength, AnswerSource& station);

}  // namespace station_log
