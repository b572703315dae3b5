/*
 * Puts an ADIF import into words on the terminal and turns its outcome into an exit status.
 * run_adif_import gives one ImportVoice to adif::import_adif, which reports through it while it
 * runs, and then passes the result to the same object's say. The events and the faults go to
 * standard error, the counts to standard output, so the counts can be piped on their own. Notes,
 * reasons and field names pass through adif::terminal_safe before they are printed.
 */
#include "cli/adif_import.h"

#include <cstdio>
#include <cstring>

#include "adif/log_entry.h"
#include "adif/text_fold.h"
#include "core/input_file.h"

namespace cli {

// The holder is left unnamed because the line does not say which program has the log, only that
// one does.
void ImportVoice::waiting_for_log(const std::optional<core::LockHolder>&) {
    std::fprintf(stderr, "%s: %s is being written by another program; waiting for it\n", name_.c_str(),
                 log_path_.c_str());
}

void ImportVoice::file_note(const std::string& note) {
    std::fprintf(stderr, "%s: %s\n", name_.c_str(), adif::terminal_safe(note).c_str());
}

// The ending "not imported" is what tells a refused record from one that merely drew a note;
// record_note prints the same number and byte offset without it.
void ImportVoice::record_refused(std::size_t number, std::size_t offset, const std::string& why) {
    std::fprintf(stderr, "%s: record %zu (byte %zu): %s; not imported\n", name_.c_str(), number, offset,
                 adif::terminal_safe(why).c_str());
}

void ImportVoice::record_note(std::size_t number, std::size_t offset, const std::string& note) {
    std::fprintf(stderr, "%s: record %zu (byte %zu): %s\n", name_.c_str(), number, offset,
                 adif::terminal_safe(note).c_str());
}

// A refusal returns 1 at once and prints no counts. Otherwise the faults and counts follow in
// turn, and result.complete() alone settles the status.
int ImportVoice::say(const adif::ImportOptions& options, const adif::ImportResult& result) const {
    using Refusal = adif::ImportResult::Refusal;
    const char* name = name_.c_str();
    const char* log = log_path_.c_str();
    const char* adif = options.adif_path.c_str();
    // There is no default label, so a new Refusal value without a case would fall out of the
    // switch and be reported with counts, like None.
    switch (result.refused) {
        case Refusal::None: break;
        case Refusal::IntoItself:
            std::fprintf(stderr, "%s: %s is the log itself; a file is never imported into itself\n", name, adif);
            return 1;
        case Refusal::LogNotRegular:
            std::fprintf(stderr, "%s: %s is not a regular file; nothing imported\n", name, log);
            return 1;
        case Refusal::LogUnopened:
            std::fprintf(stderr, "%s: cannot read %s: %s\n", name, log, core::error_text(result.error).c_str());
            return 1;
        case Refusal::AdifUnopened:
            std::fprintf(stderr, "%s: cannot read %s: %s\n", name, adif, core::error_text(result.error).c_str());
            return 1;
        case Refusal::LogUnreadable:
            // Not knowing every QSO of the log would append duplicates.
            std::fprintf(stderr, "%s: cannot read %s: %s; nothing imported\n", name, log,
                         core::error_text(result.error).c_str());
            return 1;
    }
    // These checks are independent of each other: one run can report a failed write, unknown
    // fields and a read error together, and still print its counts.
    if (result.write_error != 0)
        std::fprintf(stderr, "%s: cannot write to %s: %s; record %zu and those after it not imported\n", name, log,
                     core::error_text(result.write_error).c_str(), result.unwritten_from);
    for (const auto& [field, records] : result.unknown_fields)
        std::fprintf(stderr, "%s: %zu records had the field %s, which the log has no room for\n", name, records,
                     adif::terminal_safe(field).c_str());
    if (result.other_unknown > 0)
        std::fprintf(stderr, "%s: %zu records had other fields the log has no room for\n", name, result.other_unknown);
    if (result.read_error != 0)
        std::fprintf(stderr, "%s: cannot read %s: %s\n", name, adif, core::error_text(result.read_error).c_str());
    if (result.stopped) std::fprintf(stderr, "%s: stopped before the end of %s\n", name, adif);

    // Both wordings use the same counters. The dry run names the log twice, so log is passed twice
    // and must stay last as well as third.
    if (options.dry_run)
        std::printf(
            "%s: dry run: %zu QSOs would be appended to %s, %zu duplicates skipped, "
            "%zu records not importable; %s left as it was\n",
            name, result.appended, log, result.skipped, result.bad, log);
    else
        std::printf("%s: %zu QSOs appended to %s, %zu duplicates skipped, %zu records not imported\n", name,
                    result.appended, log, result.skipped, result.bad);
    const adif::ConfirmationCounts& c = result.confirmations;
    if (c.write_error != 0)
        std::fprintf(stderr, "%s: cannot write to %s: %s; the confirmations not written matched nothing\n", name,
                     c.path.c_str(), core::error_text(c.write_error).c_str());
    if (c.read_error != 0)
        std::fprintf(stderr, "%s: cannot read %s: %s\n", name, c.path.c_str(), core::error_text(c.read_error).c_str());
    // A file that brought no confirmations gets no line about them, not a line of zeros.
    if (c.seen > 0)
        std::printf(
            "%s: %zu QSOs of %s %s, %zu QSOs %s with their confirmations, %zu confirmations already in %s, "
            "%zu matched nothing\n",
            name, c.confirmed, log, options.dry_run ? "would be confirmed" : "confirmed", c.added_confirmed,
            options.dry_run ? "would be appended" : "appended", c.already, c.path.c_str(), c.matched_nothing);
    if (!result.lacked.empty()) {
        std::string counts;
        // The list fixes the order of the output, whatever order result.lacked keeps, and a key
        // missing from the list would not be shown. Two QSOs without CALL and one without MODE
        // give "2 without CALL, 1 without MODE".
        for (const char* field : {"CALL", "QSO_DATE", "TIME_ON", adif::kLackedFreq, adif::kLackedFreqAndBand, "MODE"}) {
            const auto it = result.lacked.find(field);
            if (it == result.lacked.end()) continue;
            counts += (counts.empty() ? "" : ", ") + std::to_string(it->second) + " without " + field;
        }
        std::printf("%s: of the QSOs %s, %s\n", name, options.dry_run ? "that would be appended" : "appended",
                    counts.c_str());
    }
    return result.complete() ? 0 : 1;
}

int run_adif_import(const adif::ImportOptions& options) {
    ImportVoice voice(options.log_path);
    return voice.say(options, adif::import_adif(options, voice));
}

}  // namespace cli
