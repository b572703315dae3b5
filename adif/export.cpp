/*
 * Reads a log record by record and writes each QSO as an ADIF record, to a file or to standard
 * output. run_export makes the station's fields once, then for each record joins them with the
 * confirmation fields and passes both to qso_to_adif, which appends the QSO's own fields through
 * the helpers above it. The helpers share two outputs: the ADIF text, and a list of problems that
 * run_export prints as warnings. A value that cannot be converted gives a problem and the export
 * goes on, while a log or confirmations file that cannot be read, or output that cannot be opened
 * or completed, ends it with status 1.
 */
#include "adif/export.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "adif/adif_writer.h"
#include "adif/confirmations.h"
#include "adif/dxcc_fields.h"
#include "adif/qso_fields.h"
#include "adif/text_fold.h"
#include "core/cp437.h"
#include "core/file_io.h"
#include "core/input_file.h"
#include "core/output_file.h"
#include "core/word_reader.h"

namespace adif {

namespace {

std::string quoted(std::string_view cp437) { return "\"" + core::cp437::to_utf8(cp437) + "\""; }

// The record's words in the file's order.
enum Word : std::size_t { kNome, kDate, kTime, kFreq, kModo, kNum, kAa, kBb };

// A word that holds a value: one the file had, and not the no-value word.
bool has_value(const QsoWords& qso, Word which, std::string_view word) {
    // The position test needs Word to keep the file's order: in a record cut off after 3 words,
    // kTime (2) can still have a value but kFreq (3) cannot.
    return which < qso.words && !word.empty() && word != kNoValue;
}

// Writes the field even when the conversion loses characters; the problem then quotes the word in
// full, as UTF-8, so the user can see what was lost.
void text_field(std::string& out, std::vector<std::string>& problems, const char* name, std::string_view word,
                Blanks blanks) {
    const AsciiText text = to_ascii(word, blanks);
    append_field(out, name, text.text);
    if (text.lossy)
        problems.push_back(std::string(name) + ": " + quoted(word) +
                           " has characters with no ASCII form, written as '?'");
}

// Writes CALL when a call sign is found in the word, and otherwise keeps the word as NAME. A
// missing call is a problem even when the word is empty or the no-value word, but then no NAME is
// written.
void name_field(std::string& out, std::vector<std::string>& problems, const QsoWords& qso) {
    const std::string_view nome = qso.rec.nome;
    if (const std::optional<std::string> call = call_sign(nome, qso.countries)) {
        append_field(out, "CALL", *call);
        if (qso.countries) {
            // The date goes along with the call in the country lookup; 0 stands for a date that is
            // missing or unreadable.
            const std::optional<std::string> date = adif_date(qso.rec.a_code);
            append_dxcc_fields(*qso.countries, *call, date ? dxcc::date_of(*date) : 0, out);
        }
        return;
    }
    const bool named = has_value(qso, kNome, nome);
    problems.push_back("no call sign: " + quoted(nome) + (named ? " written as NAME" : ""));
    if (named) text_field(out, problems, "NAME", nome, Blanks::FromUnderscore);
}

void frequency_fields(std::string& out, std::vector<std::string>& problems, const QsoWords& qso) {
    if (!has_value(qso, kFreq, qso.freq_word)) return;
    // The word is there but did not read as a number, so rec.freq must not be used.
    if (!qso.rec.has_freq) {
        problems.push_back("FREQ: " + quoted(qso.freq_word) + " is not a number");
        return;
    }
    const std::optional<std::int64_t> hz = frequency_hz(qso.rec.freq);
    if (!hz) {
        problems.push_back("FREQ: " + quoted(qso.freq_word) + " MHz is no frequency");
        return;
    }
    const char* band = band_for(*hz);
    // A QSO an import took from a record with BAND alone: its frequency is
    // the band's edge, no measurement.
    if (!band || !is_band_edge_word(qso.freq_word)) append_field(out, "FREQ", freq_text(qso.rec.freq));
    // A frequency in no band gives FREQ alone, a band-edge word gives BAND alone, and any other
    // frequency in a band gives both.
    if (band) append_field(out, "BAND", band);
}

// Tries the word as an ADIF mode first, then as a rig's word, and last keeps it as unknown with a
// problem. The caller has already ruled out a missing word.
void mode_fields(std::string& out, std::vector<std::string>& problems, std::string_view modo,
                 const ExportChoices& choices) {
    if (const std::optional<AdifMode> mode = adif_mode(modo)) {
        append_field(out, "MODE", mode->mode);
        if (mode->submode) append_field(out, "SUBMODE", mode->submode);
        return;
    }
    if (const std::optional<AdifMode> rig = rig_mode(modo)) {
        // The rig's word: written as the ADIF mode it stands for, and kept.
        const AdifMode mode = rig->mode ? *rig : choices.data_mode;
        // A rig's word that names no mode of its own takes the user's choices.data_mode. The word
        // itself follows in kUnknownModeField, so the choice loses nothing.
        append_field(out, "MODE", mode.mode);
        if (mode.submode) append_field(out, "SUBMODE", mode.submode);
        text_field(out, problems, kUnknownModeField, modo, Blanks::Keep);
        return;
    }
    problems.push_back("MODE: " + quoted(modo) + " has no ADIF name; kept in " + kUnknownModeField);
    text_field(out, problems, kUnknownModeField, modo, Blanks::Keep);
}

}  // namespace

// Appends a field for each station value that is set. Characters lost in the change to ASCII are
// not reported here, unlike those in the QSO's own fields.
void station_fields(const ExportStation& station, std::string& out) {
    const auto put = [&out](const char* name, const std::string& cp437) {
        if (!cp437.empty()) append_field(out, name, to_ascii(cp437, Blanks::Keep).text);
    };
    put("STATION_CALLSIGN", station.call);
    // With no operator given, the station's call serves as the operator; if both are empty,
    // neither field is written.
    put("OPERATOR", station.operator_call.empty() ? station.call : station.operator_call);
    put("MY_GRIDSQUARE", station.locator);
    put("MY_NAME", station.name);
    put("MY_CITY", station.qth);
}

// Appends one whole record to out and adds to problems; it clears neither, so the caller must do
// that between records. more_fields has to be finished ADIF text, since it is copied in as it
// stands just before the end-of-record mark.
void qso_to_adif(const QsoWords& qso, std::string& out, std::vector<std::string>& problems,
                 const ExportChoices& choices, std::string_view more_fields) {
    const records::qso_record& rec = qso.rec;
    const std::string_view time = rec.ora;
    // A short record is still exported: has_value skips the words it lacks, so they bring no
    // further problems except for a missing call.
    if (qso.words < records::kQsoWords)
        problems.push_back("a damaged record: the file ends after its first " + std::to_string(qso.words) + " words");
    name_field(out, problems, qso);
    if (has_value(qso, kDate, rec.a_code)) {
        if (const std::optional<std::string> date = adif_date(rec.a_code))
            append_field(out, "QSO_DATE", *date);
        else
            problems.push_back("QSO_DATE: " + quoted(rec.a_code) + " is not a date of the form dd/mm/yy");
    }
    if (has_value(qso, kTime, time)) {
        if (const std::optional<std::string> hhmm = adif_time(time))
            append_field(out, "TIME_ON", *hhmm);
        else
            problems.push_back("TIME_ON: " + quoted(time) + " is not a time of the form hh:mm");
    }
    frequency_fields(out, problems, qso);
    if (has_value(qso, kModo, rec.modo)) mode_fields(out, problems, rec.modo, choices);
    if (has_value(qso, kNum, rec.num)) text_field(out, problems, "RST_SENT", rec.num, Blanks::Keep);
    if (has_value(qso, kAa, rec.aa)) text_field(out, problems, "QTH", rec.aa, Blanks::FromUnderscore);
    if (has_value(qso, kBb, rec.bb)) text_field(out, problems, "COMMENT", rec.bb, Blanks::FromUnderscore);
    out += more_fields;
    append_end_of_record(out);
}

// Joins the words the record really had, for use in warnings. The frequency comes from its word,
// not from the parsed number, so it shows what the log holds. A record cut off after 3 words shows
// only nome, a_code and ora.
std::string record_words(const QsoWords& qso) {
    const records::qso_record& rec = qso.rec;
    const std::string_view all[] = {rec.nome, rec.a_code, rec.ora, qso.freq_word, rec.modo, rec.num, rec.aa, rec.bb};
    std::string words;
    for (std::size_t i = 0; i < qso.words && i < std::size(all); ++i) {
        if (i > 0) words += ' ';
        words += core::cp437::to_utf8(all[i]);
    }
    return words;
}

// Returns 0 when the export is complete, even with warnings, and 1 when it fails. The checks on
// the log and the confirmations come before the output is opened, so a failure there leaves the
// output untouched.
int run_export(const ExportOptions& options) {
    const char* log_name = options.log_path.c_str();
    core::WordReader log;
    if (!log.open(log_name)) {
        std::fprintf(stderr, "karven adif-export: cannot read %s: %s\n", log_name, core::error_text(errno).c_str());
        return 1;
    }
    const bool to_file = !options.output_path.empty();
    const char* out_name = to_file ? options.output_path.c_str() : "standard output";
    // Written over, or appended to while it is read (`>> log3`): either way
    // the log would be lost.
    if (to_file ? core::same_file(log_name, out_name) : core::same_file(STDOUT_FILENO, log_name)) {
        std::fprintf(stderr, "karven adif-export: %s is the log itself; the log is never written over\n", out_name);
        return 1;
    }
    // The confirmations, by the QSOs' keys; none when there is no file.
    records::Confirmations confirmations;
    const std::string confirmations_file = records::confirmations_path(options.log_path);
    const records::ConfirmationsRead read = records::read_confirmations(confirmations_file, confirmations);
    // Only a read error stops the export; lines that could not be used are reported below and
    // passed over.
    if (read.error != 0) {
        std::fprintf(stderr, "karven adif-export: cannot read %s: %s\n", confirmations_file.c_str(),
                     core::error_text(read.error).c_str());
        return 1;
    }
    for (const std::string& p : read.problems)
        std::fprintf(stderr, "karven adif-export: %s: %s\n", confirmations_file.c_str(), terminal_safe(p).c_str());
    if (read.more_problems > 0)
        std::fprintf(stderr, "karven adif-export: %s: %zu more lines passed over\n", confirmations_file.c_str(),
                     read.more_problems);
    // Never a data file, and a file takes the name only when complete.
    core::OutputFile out;
    std::string reason;
    if (!out.open(to_file ? options.output_path : "-", reason)) {
        std::fprintf(stderr, "karven adif-export: %s\n", reason.c_str());
        return 1;
    }
    std::string station;
    station_fields(options.station, station);
    QsoKeyMaker keys;

    // Static because stderr goes on using the buffer after this function returns.
    static char err_buffer[1 << 14];
    std::setvbuf(stderr, err_buffer, _IOFBF, sizeof err_buffer);  // many warnings: not a write each

    out.write(header(creation_time()));

    records::qso_record rec;
    // Holds the frequency as it was written, beside the number in rec. Like rec, it is filled anew
    // for each record.
    char freq_word[records::kFreqWordSize];
    std::string adif_record, more;
    std::vector<std::string> problems;
    std::size_t records = 0, warnings = 0;
    while (!log.eof()) {
        const std::size_t words = records::read_qso_words(log, rec, freq_word);
        // A read that yields no record is not counted, so the numbers in the warnings count
        // decoded records only.
        if (records::decode_qso(rec, words, freq_word) == records::ReadResult::None) continue;
        ++records;
        const QsoWords qso{rec, freq_word, words, options.countries};
        adif_record.clear();
        problems.clear();
        // The station, then what confirms the QSO.
        more = station;
        // With no confirmations loaded, no key is made for the QSO.
        if (confirmations.qsos() > 0)
            if (const std::optional<records::QsoMarks> marks = confirmations.find(keys.key(rec)))
                append_confirmation_fields(*marks, more);
        qso_to_adif(qso, adif_record, problems, options.choices, more);
        out.write(adif_record);
        if (problems.empty()) continue;
        // The log's text may hold control characters, so it goes through terminal_safe before it
        // is printed.
        const std::string shown = terminal_safe(record_words(qso));
        for (const std::string& p : problems)
            std::fprintf(stderr, "karven adif-export: record %zu (%s): %s\n", records, shown.c_str(),
                         terminal_safe(p).c_str());
        warnings += problems.size();
    }
    // stderr is now fully buffered, so the warnings still held are pushed out here.
    std::fflush(stderr);
    // The loop ends on eof() alone, so a read error has to be told from the true end here, before
    // a partial export could be committed as a complete file.
    if (log.failed()) {
        std::fprintf(stderr, "karven adif-export: cannot read %s: %s; the export stops at record %zu\n", log_name,
                     std::strerror(log.error()), records);
        // What was written to a device stays; a file is not made.
        if (out.in_place()) out.commit(reason);
        return 1;
    }
    if (!out.commit(reason)) {
        std::fprintf(stderr, "karven adif-export: %s\n", reason.c_str());
        return 1;
    }
    // Warnings count problems, not records: one record with a bad date and a bad time adds 1 to
    // the records and 2 to the warnings.
    std::fprintf(stderr, "karven adif-export: %zu records exported, %zu warnings\n", records, warnings);
    return 0;
}

}  // namespace adif
