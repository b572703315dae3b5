#include "adif/import.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <unordered_set>

#include "adif/qso_fields.h"
#include "adif/text_fold.h"
#include "platform/cp437.h"
#include "platform/data_file.h"

namespace adif {

namespace {

std::string trim(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return std::string(s);
}

// The field, or nullptr when the record lacks it or its value is blank.
const Field* present(const Record& record, std::string_view name) {
    const Field* f = record.find(name);
    if (!f || trim(f->value).empty()) return nullptr;
    return f;
}

// Stores the value as one word in a field buffer of `cap` bytes.
template <std::size_t N>
void store(char (&field)[N], const char* adif_name, const Field* value, std::vector<std::string>& notes) {
    std::string word(kNoValue);
    if (value) {
        const LogWord w = to_log_word(value->value, N - 1);
        if (!w.word.empty()) word = w.word;
        if (w.lossy) notes.push_back(std::string(adif_name) + ": characters the log cannot hold written as '?'");
        if (w.cut) notes.push_back(std::string(adif_name) + ": cut to " + std::to_string(N - 1) + " characters");
    }
    std::snprintf(field, N, "%s", word.c_str());
}

// The mode as the log's word: a word that exports back to the same MODE
// and SUBMODE where there is one.
std::string mode_word(const Record& record) {
    if (const Field* own = present(record, kUnknownModeField)) return own->value;
    const Field* mode_field = present(record, "MODE");
    const Field* sub_field = present(record, "SUBMODE");
    const std::string mode = mode_field ? upper_ascii(trim(mode_field->value)) : "";
    const std::string sub = sub_field ? upper_ascii(trim(sub_field->value)) : "";
    if (!sub.empty()) {
        const std::optional<AdifMode> m = adif_mode(sub);
        if (m && m->submode && sub == m->submode && (mode.empty() || mode == m->mode)) return sub;
    }
    if (!mode.empty()) {
        const std::optional<AdifMode> m = adif_mode(mode);
        if (m && !m->submode && mode == m->mode) return mode;
    }
    return !sub.empty() ? sub : mode;
}

// A frequency that lies in the band: its lower edge, or just above it
// where single precision cannot hold the edge itself.
float frequency_in_band(std::int64_t lower_hz, const char* band) {
    float mhz = static_cast<float>(static_cast<double>(lower_hz) / 1e6);
    for (int i = 0; i < 64; ++i) {
        const std::optional<std::int64_t> hz = frequency_hz(mhz);
        if (hz && band_for(*hz) && std::strcmp(band_for(*hz), band) == 0) break;
        mhz = std::nextafter(mhz, INFINITY);
    }
    return mhz;
}

std::optional<EntryError> set_frequency(const Record& record, station_log::qso_record& rec) {
    rec.freq = 0.0f;
    if (const Field* f = present(record, "FREQ")) {
        const std::string text = trim(f->value);
        char* end = nullptr;
        const float mhz = std::strtof(text.c_str(), &end);
        if (end != text.c_str() + text.size() || !frequency_hz(mhz))
            return EntryError{f->offset, "FREQ \"" + text + "\" is not a frequency in MHz"};
        rec.freq = mhz;
    } else if (const Field* b = present(record, "BAND")) {
        const std::string text = trim(b->value);
        const std::optional<std::int64_t> lower = band_lower_edge_hz(text);
        if (!lower) return EntryError{b->offset, "BAND \"" + text + "\" is not an ADIF band"};
        rec.freq = frequency_in_band(*lower, band_name(text));
    }
    return std::nullopt;
}

std::string read_whole(const std::string& path, bool& ok) {
    std::ifstream in(path, std::ios::binary);
    ok = static_cast<bool>(in);
    std::ostringstream bytes;
    if (ok) bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace

std::variant<LogEntry, EntryError> to_log_entry(const Record& record) {
    LogEntry e;
    station_log::qso_record& rec = e.rec;
    const Field* call = present(record, "CALL");
    const Field* name = call ? call : present(record, "NAME");
    if (!name) return EntryError{record.offset, "the record has neither CALL nor NAME"};
    store(rec.nome, call ? "CALL" : "NAME", name, e.notes);

    std::string date(kNoValue);
    if (const Field* f = present(record, "QSO_DATE")) {
        const std::optional<std::string> d = log_date(trim(f->value));
        if (!d) return EntryError{f->offset, "QSO_DATE \"" + trim(f->value) + "\" is not a date of the form YYYYMMDD"};
        date = *d;
    }
    std::snprintf(rec.a_code, sizeof rec.a_code, "%s", date.c_str());

    e.time = kNoValue;
    if (const Field* f = present(record, "TIME_ON")) {
        const std::optional<std::string> t = log_time(trim(f->value));
        if (!t) return EntryError{f->offset, "TIME_ON \"" + trim(f->value) + "\" is not a time of the form HHMM or HHMMSS"};
        e.time = *t;
    }

    if (std::optional<EntryError> bad = set_frequency(record, rec)) return *bad;

    const std::string mode = mode_word(record);
    const Field mode_value{"MODE", mode, 0};
    store(rec.modo, "MODE", mode.empty() ? nullptr : &mode_value, e.notes);
    store(rec.num, "RST_SENT", present(record, "RST_SENT"), e.notes);
    const Field* qth = present(record, "QTH");
    store(rec.aa, qth ? "QTH" : "COUNTRY", qth ? qth : present(record, "COUNTRY"), e.notes);
    store(rec.bb, "COMMENT", present(record, "COMMENT"), e.notes);
    return e;
}

std::string duplicate_key(const station_log::qso_record& rec, std::string_view time) {
    std::string key = upper_ascii(rec.nome);
    key += '\t';
    key += adif_date(rec.a_code).value_or(rec.a_code);
    key += '\t';
    const std::optional<std::string> hhmm = adif_time(time);
    key += hhmm ? hhmm->substr(0, 4) : std::string(time);
    key += '\t';
    if (const std::optional<std::int64_t> hz = rec.has_freq ? frequency_hz(rec.freq) : std::nullopt) {
        const char* band = band_for(*hz);
        key += band ? band : freq_text(*hz);
    }
    key += '\t';
    const std::optional<AdifMode> mode = adif_mode(rec.modo);
    key += mode ? std::string(mode->mode) : upper_ascii(rec.modo);
    return key;
}

int run_import(const ImportOptions& options) {
    bool read_ok = false;
    const std::string text = read_whole(options.adif_path, read_ok);
    if (!read_ok) {
        std::fprintf(stderr, "karven adif-import: cannot read %s: %s\n", options.adif_path.c_str(), std::strerror(errno));
        return 1;
    }

    // The QSOs already in the log.
    std::unordered_set<std::string> known;
    {
        pc::WordReader log;
        if (log.open(options.log_path.c_str())) {
            station_log::qso_record rec;
            station_log::qso_time time;
            station_log::for_each_qso(log, rec, time, [&](const station_log::qso_record& r) {
                known.insert(duplicate_key(r, time));
            });
        } else if (errno != ENOENT) {
            std::fprintf(stderr, "karven adif-import: cannot read %s: %s\n", options.log_path.c_str(), std::strerror(errno));
            return 1;
        }
    }

    pc::AppendFile log;
    std::size_t appended = 0, skipped = 0, bad = 0;
    bool write_failed = false;
    Reader reader(text);
    Record record;
    RecordError error;
    for (Reader::Next next; (next = reader.next(record, error)) != Reader::Next::End;) {
        if (next == Reader::Next::Error) {
            std::fprintf(stderr, "karven adif-import: record %zu (byte %zu): %s; not imported\n", error.number,
                         error.offset, error.message.c_str());
            ++bad;
            continue;
        }
        std::variant<LogEntry, EntryError> converted = to_log_entry(record);
        if (const EntryError* e = std::get_if<EntryError>(&converted)) {
            std::fprintf(stderr, "karven adif-import: record %zu (byte %zu): %s; not imported\n", record.number,
                         e->offset, e->message.c_str());
            ++bad;
            continue;
        }
        LogEntry& entry = std::get<LogEntry>(converted);
        if (!known.insert(duplicate_key(entry.rec, entry.time)).second) {
            ++skipped;
            continue;
        }
        for (const std::string& note : entry.notes)
            std::fprintf(stderr, "karven adif-import: record %zu (byte %zu): %s\n", record.number, record.offset,
                         note.c_str());
        if (!options.dry_run) {
            station_log::qso_time time;
            std::snprintf(time, sizeof time, "%s", entry.time.c_str());
            if ((!log.is_open() && !log.open(options.log_path.c_str())) ||
                !station_log::write_qso(log, entry.rec, time)) {
                std::fprintf(stderr, "karven adif-import: cannot write to %s: %s; record %zu and those after it not imported\n",
                             options.log_path.c_str(), std::strerror(errno), record.number);
                write_failed = true;
                break;
            }
        }
        ++appended;
    }

    const char* log_name = options.log_path.c_str();
    if (options.dry_run)
        std::printf("karven adif-import: dry run: %zu QSOs would be appended to %s, %zu duplicates skipped, "
                    "%zu records not importable; %s left as it was\n",
                    appended, log_name, skipped, bad, log_name);
    else
        std::printf("karven adif-import: %zu QSOs appended to %s, %zu duplicates skipped, %zu records not imported\n",
                    appended, log_name, skipped, bad);
    return bad == 0 && !write_failed ? 0 : 1;
}

}  // namespace adif
