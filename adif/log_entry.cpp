#include "adif/log_entry.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>

#include "adif/qso_fields.h"
#include "adif/text_fold.h"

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

// The C string `text` in a field of N bytes, cut to fit, as "%s" writes it.
template <std::size_t N>
void put(char (&field)[N], const char* text) {
    const std::size_t n = ::strnlen(text, N - 1);
    std::memcpy(field, text, n);
    field[n] = '\0';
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
    put(field, word.c_str());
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

// A decimal number, the whole text (no locale, no exponent games).
std::optional<double> decimal(std::string_view text) {
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The FREQ value in MHz, as the file means it: each reading (in MHz as it
// stands, with a decimal comma, in kHz, in Hz) that lies in the record's
// BAND (in a band, when it gives none), and of several the lowest, with a
// note naming the others. Several arise without BAND alone, where 10136 or
// 144300 in kHz also lie in a microwave band in MHz: a FREQ in kHz of an
// HF or VHF band is far more likely than one in MHz of 3cm or 2mm. No
// reading that fits: a frequency in MHz is still taken as the file gives
// it, with a note when it contradicts BAND.
struct FreqReading {
    float mhz = 0.0f;
    std::string note;  // empty: read as it stands
};
std::optional<FreqReading> read_freq(const std::string& text, const char* band) {
    auto usable = [](double mhz) { return frequency_hz(static_cast<float>(mhz)).has_value(); };
    auto band_of = [&](double mhz) -> const char* {
        if (mhz < kLowestBandMhz / 2) return nullptr;  // spares the exact reading, which costs
        const std::optional<std::int64_t> hz = frequency_hz(static_cast<float>(mhz));
        const char* in = hz ? band_for(*hz) : nullptr;
        return in && (!band || std::strcmp(in, band) == 0) ? in : nullptr;
    };
    const std::optional<double> plain = decimal(text);
    std::string comma = text;
    std::replace(comma.begin(), comma.end(), ',', '.');
    const std::optional<double> pointed = comma != text ? decimal(comma) : std::nullopt;
    struct Try {
        std::optional<double> value;
        double scale;
        const char* why;  // nullptr: as it stands
    };
    const Try tries[] = {
        {plain, 1.0, nullptr},   {pointed, 1.0, "with a decimal comma"},
        {plain, 1e-3, "in kHz"}, {pointed, 1e-3, "in kHz, with a decimal comma"},
        {plain, 1e-6, "in Hz"},
    };
    struct Fit {
        const Try* reading;
        float mhz;
        const char* band;
    };
    std::array<Fit, std::size(tries)> fits{};
    std::size_t count = 0;
    for (const Try& t : tries)
        if (t.value)
            if (const char* in = band_of(*t.value * t.scale))
                fits[count++] = Fit{&t, static_cast<float>(*t.value * t.scale), in};
    if (count > 0) {
        const std::span<const Fit> found(fits.data(), count);
        const Fit taken =
            *std::min_element(found.begin(), found.end(), [](const Fit& a, const Fit& b) { return a.mhz < b.mhz; });
        FreqReading r{taken.mhz, {}};
        if (!taken.reading->why && count == 1) return r;
        r.note = "FREQ \"" + echoed(text) + "\" read as " + freq_text(taken.mhz) + " MHz";
        if (taken.reading->why) r.note += std::string(", the file giving it ") + taken.reading->why;
        if (band) r.note += std::string(" (BAND ") + band + ")";
        const char* joint = ", rather than ";
        for (const Fit& other : found) {
            if (other.reading == taken.reading) continue;
            r.note += joint + freq_text(other.mhz) + " MHz (" + other.band + ")";
            joint = " or ";
        }
        return r;
    }
    if (plain && usable(*plain)) {
        FreqReading r{static_cast<float>(*plain), {}};
        if (band) {
            const char* in = band_for(*frequency_hz(r.mhz));
            r.note = "FREQ " + freq_text(r.mhz) + " MHz " +
                     (in ? std::string("is in ") + in + ", not in" : "is outside") + " BAND " + band +
                     "; stored as the file gives it";
        }
        return r;
    }
    return std::nullopt;
}

std::optional<EntryError> set_frequency(const Record& record, LogEntry& e) {
    records::qso_record& rec = e.rec;
    rec.freq = 0.0f;
    const Field* f = present(record, "FREQ");
    const Field* b = present(record, "BAND");
    const char* band = b ? band_name(trim(b->value)) : nullptr;
    std::string unread;  // a FREQ that could not be read, BAND used in its place
    if (f) {
        const std::string text = trim(f->value);
        if (const std::optional<FreqReading> r = read_freq(text, band)) {
            rec.freq = r->mhz;
            if (!r->note.empty()) e.notes.push_back(r->note);
            return std::nullopt;
        }
        if (!band) return EntryError{f->offset, "FREQ \"" + echoed(text) + "\" is not a frequency in MHz"};
        unread = "FREQ \"" + echoed(text) + "\" is not a frequency; ";
    }
    if (band) {
        // Marked as no measurement: the export writes BAND alone for it.
        e.band_edge = band_edge_word(band);
        rec.freq = std::strtof(e.band_edge.c_str(), nullptr);
        e.lacking.push_back(kLackedFreq);
        e.notes.push_back((unread.empty() ? std::string("no FREQ; ") : unread) + e.band_edge + " MHz, in BAND " + band +
                          ", written in its place");
    } else if (b) {
        return EntryError{b->offset, "BAND \"" + echoed(trim(b->value)) + "\" is not an ADIF band"};
    } else {
        e.lacking.push_back(kLackedFreqAndBand);
        e.notes.push_back("neither FREQ nor BAND; the frequency written as 0.000000");
    }
    return std::nullopt;
}

// A field the record lacks: counted, and said with what the log holds instead.
void lacks(LogEntry& e, const char* field, const char* instead) {
    e.lacking.push_back(field);
    e.notes.push_back(std::string("no ") + field + "; " + instead);
}

// Writes `word` in place of the frequency, the fourth word of the record
// line that begins at `from` (words hold no blanks: "\r\n W1 D T F ...").
void put_frequency_word(std::string& line, std::size_t from, std::string_view word) {
    std::size_t at = from + 3;  // after "\r\n "
    for (int i = 0; i < 3; ++i) {
        at = line.find(' ', at);
        if (at == std::string::npos) return;
        ++at;
    }
    const std::size_t end = line.find(' ', at);
    if (end == std::string::npos) return;
    line.replace(at, end - at, word);
}

}  // namespace

std::variant<LogEntry, EntryError> to_log_entry(const Record& record, bool country_is_place) {
    LogEntry e;
    e.notes = record.notes;
    records::qso_record& rec = e.rec;
    const Field* call = present(record, "CALL");
    const Field* name = call ? call : present(record, "NAME");
    store(rec.nome, call ? "CALL" : "NAME", name, e.notes);
    if (!call) lacks(e, "CALL", name ? "NAME written as the station name" : "the station name written as -");

    std::string date(kNoValue);
    if (const Field* f = present(record, "QSO_DATE")) {
        const std::optional<std::string> d = log_date(trim(f->value));
        if (!d)
            return EntryError{f->offset,
                              "QSO_DATE \"" + echoed(trim(f->value)) + "\" is not a date of the form YYYYMMDD"};
        date = *d;
    } else {
        lacks(e, "QSO_DATE", "the date written as -");
    }
    put(rec.a_code, date.c_str());

    e.time = kNoValue;
    if (const Field* f = present(record, "TIME_ON")) {
        const std::optional<std::string> t = log_time(trim(f->value));
        if (!t)
            return EntryError{f->offset,
                              "TIME_ON \"" + echoed(trim(f->value)) + "\" is not a time of the form HHMM or HHMMSS"};
        e.time = *t;
    } else {
        lacks(e, "TIME_ON", "the time written as -");
    }

    if (std::optional<EntryError> bad = set_frequency(record, e)) return *bad;

    const std::string mode = mode_word(record);
    if (mode.empty()) lacks(e, "MODE", "the mode written as -");
    const Field mode_value{"MODE", mode, 0};
    store(rec.modo, "MODE", mode.empty() ? nullptr : &mode_value, e.notes);
    store(rec.num, "RST_SENT", present(record, "RST_SENT"), e.notes);
    // The place: the QTH, else the country (not in this program's own
    // files, whose COUNTRY is the call's entity), else the locator (all a
    // digital-mode program logs of where the station is).
    const char* place = "QTH";
    for (const char* field : {"QTH", "COUNTRY", "GRIDSQUARE"})
        if (present(record, field) && (country_is_place || std::string_view(field) != "COUNTRY")) {
            place = field;
            break;
        }
    store(rec.aa, place, present(record, place), e.notes);
    store(rec.bb, "COMMENT", present(record, "COMMENT"), e.notes);
    return e;
}

void append_log_line(const LogEntry& entry, std::string& out) {
    records::qso_record rec = entry.rec;
    put(rec.ora, entry.time.c_str());
    const std::size_t from = out.size();
    records::append_qso_line(rec, out);
    if (!entry.band_edge.empty()) put_frequency_word(out, from, entry.band_edge);
}

std::string log_line(const LogEntry& entry) {
    std::string line;
    append_log_line(entry, line);
    return line;
}

}  // namespace adif
