#include "adif/export.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "adif/adif_writer.h"
#include "adif/qso_fields.h"
#include "adif/text_fold.h"
#include "platform/cp437.h"

namespace adif {

namespace {

std::string quoted(std::string_view cp437) { return "\"" + pc::cp437::to_utf8(cp437) + "\""; }

// A word that holds a value: not the no-value word, and, in a damaged
// record, not the mark of a word the file lacked.
bool has_value(std::string_view word, station_log::ReadResult read) {
    if (word.empty() || word == kNoValue) return false;
    return !(read == station_log::ReadResult::Damaged && word == station_log::kMissingWord);
}

void text_field(std::string& out, std::vector<std::string>& problems, const char* name, std::string_view word,
                Blanks blanks) {
    const AsciiText text = to_ascii(word, blanks);
    append_field(out, name, text.text);
    if (text.lossy)
        problems.push_back(std::string(name) + ": " + quoted(word) + " has characters with no ASCII form, written as '?'");
}

void name_field(std::string& out, std::vector<std::string>& problems, std::string_view nome,
                station_log::ReadResult read) {
    if (looks_like_call(nome)) {
        append_field(out, "CALL", upper_ascii(nome));
        return;
    }
    problems.push_back("no call sign: " + quoted(nome) + (has_value(nome, read) ? " written as NAME" : ""));
    if (has_value(nome, read)) text_field(out, problems, "NAME", nome, Blanks::FromUnderscore);
}

void frequency_fields(std::string& out, std::vector<std::string>& problems, const station_log::qso_record& rec) {
    if (!rec.has_freq) return;  // a damaged record: said once for the whole record
    const std::optional<std::int64_t> hz = frequency_hz(rec.freq);
    if (!hz) {
        problems.push_back("FREQ: " + station_log::frequency_text(rec) + " MHz is no frequency");
        return;
    }
    append_field(out, "FREQ", freq_text(*hz));
    if (const char* band = band_for(*hz)) append_field(out, "BAND", band);
}

void mode_fields(std::string& out, std::vector<std::string>& problems, std::string_view modo) {
    if (const std::optional<AdifMode> mode = adif_mode(modo)) {
        append_field(out, "MODE", mode->mode);
        if (mode->submode) append_field(out, "SUBMODE", mode->submode);
        return;
    }
    problems.push_back("MODE: " + quoted(modo) + " has no ADIF name; kept in " + kUnknownModeField);
    text_field(out, problems, kUnknownModeField, modo, Blanks::Keep);
}

bool same_file(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

}  // namespace

void qso_to_adif(const station_log::qso_record& rec, std::string_view time, station_log::ReadResult read,
                 std::string& out, std::vector<std::string>& problems) {
    using station_log::ReadResult;
    if (read == ReadResult::Damaged)
        problems.push_back("a damaged record (the file ends inside it, or its frequency is not a number)");
    name_field(out, problems, rec.nome, read);
    if (has_value(rec.a_code, read)) {
        if (const std::optional<std::string> date = adif_date(rec.a_code))
            append_field(out, "QSO_DATE", *date);
        else
            problems.push_back("QSO_DATE: " + quoted(rec.a_code) + " is not a date of the form dd/mm/yy");
    }
    if (has_value(time, read)) {
        if (const std::optional<std::string> hhmm = adif_time(time))
            append_field(out, "TIME_ON", *hhmm);
        else
            problems.push_back("TIME_ON: " + quoted(time) + " is not a time of the form hh:mm");
    }
    frequency_fields(out, problems, rec);
    if (has_value(rec.modo, read)) mode_fields(out, problems, rec.modo);
    if (has_value(rec.num, read)) text_field(out, problems, "RST_SENT", rec.num, Blanks::Keep);
    if (has_value(rec.aa, read)) text_field(out, problems, "QTH", rec.aa, Blanks::FromUnderscore);
    if (has_value(rec.bb, read)) text_field(out, problems, "COMMENT", rec.bb, Blanks::FromUnderscore);
    append_end_of_record(out);
}

std::string record_words(const station_log::qso_record& rec, std::string_view time) {
    std::string words;
    for (const std::string_view w : {std::string_view(rec.nome), std::string_view(rec.a_code), time}) {
        words += pc::cp437::to_utf8(w);
        words += ' ';
    }
    words += station_log::frequency_text(rec);
    for (const std::string_view w : {rec.modo, rec.num, rec.aa, rec.bb}) {
        words += ' ';
        words += pc::cp437::to_utf8(w);
    }
    return words;
}

int run_export(const ExportOptions& options) {
    pc::WordReader log;
    if (!log.open(options.log_path.c_str())) {
        std::fprintf(stderr, "karven adif-export: cannot read %s: %s\n", options.log_path.c_str(), std::strerror(errno));
        return 1;
    }
    std::FILE* out = stdout;
    const bool to_file = !options.output_path.empty();
    if (to_file) {
        if (same_file(options.log_path, options.output_path)) {
            std::fprintf(stderr, "karven adif-export: %s is the log itself; the log is never written over\n",
                         options.output_path.c_str());
            return 1;
        }
        out = std::fopen(options.output_path.c_str(), "wb");
        if (!out) {
            std::fprintf(stderr, "karven adif-export: cannot write %s: %s\n", options.output_path.c_str(),
                         std::strerror(errno));
            return 1;
        }
    }
    static char buffer[1 << 16];
    std::setvbuf(out, buffer, _IOFBF, sizeof buffer);

    const std::string head = header(creation_time());
    std::fwrite(head.data(), 1, head.size(), out);

    station_log::qso_record rec;
    std::string adif_record;
    std::vector<std::string> problems;
    std::size_t records = 0, warnings = 0;
    while (!log.eof()) {
        const station_log::ReadResult read = station_log::read_qso(log, rec);
        if (read == station_log::ReadResult::None) continue;
        ++records;
        adif_record.clear();
        problems.clear();
        qso_to_adif(rec, station_log::hor, read, adif_record, problems);
        std::fwrite(adif_record.data(), 1, adif_record.size(), out);
        if (problems.empty()) continue;
        const std::string words = record_words(rec, station_log::hor);
        for (const std::string& p : problems)
            std::fprintf(stderr, "karven adif-export: record %zu (%s): %s\n", records, words.c_str(), p.c_str());
        warnings += problems.size();
    }

    bool written = std::fflush(out) == 0 && !std::ferror(out);
    if (to_file) written = std::fclose(out) == 0 && written;
    if (!written) {
        std::fprintf(stderr, "karven adif-export: cannot write %s: %s\n",
                     to_file ? options.output_path.c_str() : "standard output", std::strerror(errno));
        return 1;
    }
    std::fprintf(stderr, "karven adif-export: %zu records exported, %zu warnings\n", records, warnings);
    return 0;
}

}  // namespace adif
