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

// The record's words in the file's order.
enum Word : std::size_t { kNome, kDate, kTime, kFreq, kModo, kNum, kAa, kBb };

// A word that holds a value: one the file had, and not the no-value word.
bool has_value(const QsoWords& qso, Word which, std::string_view word) {
    return which < qso.words && !word.empty() && word != kNoValue;
}

void text_field(std::string& out, std::vector<std::string>& problems, const char* name, std::string_view word,
                Blanks blanks) {
    const AsciiText text = to_ascii(word, blanks);
    append_field(out, name, text.text);
    if (text.lossy)
        problems.push_back(std::string(name) + ": " + quoted(word) + " has characters with no ASCII form, written as '?'");
}

void name_field(std::string& out, std::vector<std::string>& problems, const QsoWords& qso) {
    const std::string_view nome = qso.rec.nome;
    if (looks_like_call(nome)) {
        append_field(out, "CALL", upper_ascii(nome));
        return;
    }
    const bool named = has_value(qso, kNome, nome);
    problems.push_back("no call sign: " + quoted(nome) + (named ? " written as NAME" : ""));
    if (named) text_field(out, problems, "NAME", nome, Blanks::FromUnderscore);
}

void frequency_fields(std::string& out, std::vector<std::string>& problems, const QsoWords& qso) {
    if (!has_value(qso, kFreq, qso.freq_word)) return;
    if (!qso.rec.has_freq) {
        problems.push_back("FREQ: " + quoted(qso.freq_word) + " is not a number");
        return;
    }
    const std::optional<std::int64_t> hz = frequency_hz(qso.rec.freq);
    if (!hz) {
        problems.push_back("FREQ: " + quoted(qso.freq_word) + " MHz is no frequency");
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

void qso_to_adif(const QsoWords& qso, std::string& out, std::vector<std::string>& problems) {
    const station_log::qso_record& rec = qso.rec;
    const std::string_view time = qso.time;
    if (qso.words < station_log::kQsoWords)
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
    if (has_value(qso, kModo, rec.modo)) mode_fields(out, problems, rec.modo);
    if (has_value(qso, kNum, rec.num)) text_field(out, problems, "RST_SENT", rec.num, Blanks::Keep);
    if (has_value(qso, kAa, rec.aa)) text_field(out, problems, "QTH", rec.aa, Blanks::FromUnderscore);
    if (has_value(qso, kBb, rec.bb)) text_field(out, problems, "COMMENT", rec.bb, Blanks::FromUnderscore);
    append_end_of_record(out);
}

std::string record_words(const QsoWords& qso) {
    const station_log::qso_record& rec = qso.rec;
    const std::string_view all[] = {rec.nome, rec.a_code, qso.time, qso.freq_word, rec.modo, rec.num, rec.aa, rec.bb};
    std::string words;
    for (std::size_t i = 0; i < qso.words && i < std::size(all); ++i) {
        if (i > 0) words += ' ';
        words += pc::cp437::to_utf8(all[i]);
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
    static char buffer[1 << 16], err_buffer[1 << 14];
    std::setvbuf(out, buffer, _IOFBF, sizeof buffer);
    std::setvbuf(stderr, err_buffer, _IOFBF, sizeof err_buffer);  // many warnings: not a write each

    const std::string head = header(creation_time());
    std::fwrite(head.data(), 1, head.size(), out);

    station_log::qso_record rec;
    station_log::qso_time time;
    char freq_word[station_log::kFreqWordSize];
    std::string adif_record;
    std::vector<std::string> problems;
    std::size_t records = 0, warnings = 0;
    while (!log.eof()) {
        const std::size_t words = station_log::read_qso_words(log, rec, time, freq_word);
        if (station_log::decode_qso(rec, words, freq_word) == station_log::ReadResult::None) continue;
        ++records;
        const QsoWords qso{rec, time, freq_word, words};
        adif_record.clear();
        problems.clear();
        qso_to_adif(qso, adif_record, problems);
        std::fwrite(adif_record.data(), 1, adif_record.size(), out);
        if (problems.empty()) continue;
        const std::string shown = record_words(qso);
        for (const std::string& p : problems)
            std::fprintf(stderr, "karven adif-export: record %zu (%s): %s\n", records, shown.c_str(), p.c_str());
        warnings += problems.size();
    }
    std::fflush(stderr);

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
