#pragma once
// karven qsl: the paper QSLs of the log's QSOs, marked by hand, and the
// lists a QSL manager works from.
//
//   karven qsl --received CALL DATE   a card came for the QSO with CALL on DATE
//   karven qsl --sent CALL DATE       a card went out for it
//   karven qsl --unconfirmed          the QSOs no confirmation counts for yet
//   karven qsl --to-send              the QSOs whose card came and was not answered
//
// A QSO is found by its call and date (the log's dd/mm/yy, or YYYY-MM-DD),
// narrowed by --time (within the matching rule's 30 minutes), --band and
// --mode (its group); when several are left, --which picks them (1,3 or
// all); without it the command asks which, when it is run at a terminal,
// and else lists them and stops (status 2). The mark is a line of the
// log's confirmations file (records/confirmations.h) with the day of
// --on, else today (UTC); --undo takes it away. The log is only read.
//
// Status 0 when done; 1 when no QSO matches or a file cannot be read or
// written; 2 for a bad command line or a choice left to make.

#include <optional>
#include <string>

#include "cli/dxcc_award.h"
#include "records/confirmations.h"
#include "records/qso_record.h"

namespace cli {

struct QslOptions {
    enum class Action { Received, Sent, Unconfirmed, ToSend } action = Action::Unconfirmed;
    std::string log_path = records::kLogFile;
    std::string call, date;  // as typed (--received and --sent)
    std::optional<std::string> time, band, mode, which, on;
    bool undo = false;
    // The lists: what counts as confirmed, and what to show.
    std::optional<award::Confirming> confirmed_by;
    std::optional<std::string> entity;  // a prefix of the country file
    std::string cty;
};
int run_qsl(const QslOptions& options);

}  // namespace cli
