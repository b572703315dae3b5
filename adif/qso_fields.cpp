#include "adif/qso_fields.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "platform/ascii.h"

namespace adif {

namespace {

using pc::ascii::is_digit;
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }

bool all_digits(std::string_view s) {
    if (s.empty()) return false;
    for (const char c : s)
        if (!is_digit(c)) return false;
    return true;
}

int number(std::string_view digits) {
    int n = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), n);
    return n;
}

bool is_leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

bool real_date(int year, int month, int day) {
    static constexpr std::array<int, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1) return false;
    const int days = kDays[static_cast<std::size_t>(month - 1)] + (month == 2 && is_leap(year) ? 1 : 0);
    return day <= days;
}

// Appends n (0-99) as two digits.
void two(std::string& out, int n) {
    out += static_cast<char>('0' + n / 10 % 10);
    out += static_cast<char>('0' + n % 10);
}

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i])) return false;
    return true;
}

// Splits "a<sep>b<sep>c" (or "a<sep>b" when parts == 2) on one separator
// taken from `seps`; false when the shape differs.
bool split(std::string_view s, std::string_view seps, std::size_t parts, std::array<std::string_view, 3>& out) {
    const std::size_t at = s.find_first_of(seps);
    if (at == std::string_view::npos) return false;
    const char sep = s[at];
    std::size_t start = 0;
    for (std::size_t i = 0; i < parts; ++i) {
        const std::size_t end = i + 1 < parts ? s.find(sep, start) : s.size();
        if (end == std::string_view::npos) return false;
        out[i] = s.substr(start, end - start);
        start = end + 1;
    }
    return out[parts - 1].find(sep) == std::string_view::npos &&
           out[parts - 1].find_first_of(seps) == std::string_view::npos;
}

struct Band {
    const char* name;
    std::int64_t lower_hz;
    std::int64_t upper_hz;
};

// The ADIF band table (edges included), in hertz.
constexpr std::array<Band, 33> kBands{{
    {"2190m", 135'700, 137'800},
    {"630m", 472'000, 479'000},
    {"560m", 501'000, 504'000},
    {"160m", 1'800'000, 2'000'000},
    {"80m", 3'500'000, 4'000'000},
    {"60m", 5'060'000, 5'450'000},
    {"40m", 7'000'000, 7'300'000},
    {"30m", 10'100'000, 10'150'000},
    {"20m", 14'000'000, 14'350'000},
    {"17m", 18'068'000, 18'168'000},
    {"15m", 21'000'000, 21'450'000},
    {"12m", 24'890'000, 24'990'000},
    {"10m", 28'000'000, 29'700'000},
    {"8m", 40'000'000, 45'000'000},
    {"6m", 50'000'000, 54'000'000},
    {"5m", 54'000'001, 69'900'000},
    {"4m", 70'000'000, 71'000'000},
    {"2m", 144'000'000, 148'000'000},
    {"1.25m", 222'000'000, 225'000'000},
    {"70cm", 420'000'000, 450'000'000},
    {"33cm", 902'000'000, 928'000'000},
    {"23cm", 1'240'000'000, 1'300'000'000},
    {"13cm", 2'300'000'000, 2'450'000'000},
    {"9cm", 3'300'000'000, 3'500'000'000},
    {"6cm", 5'650'000'000, 5'925'000'000},
    {"3cm", 10'000'000'000, 10'500'000'000},
    {"1.25cm", 24'000'000'000, 24'250'000'000},
    {"6mm", 47'000'000'000, 47'200'000'000},
    {"4mm", 75'500'000'000, 81'000'000'000},
    {"2.5mm", 119'980'000'000, 123'000'000'000},
    {"2mm", 134'000'000'000, 149'000'000'000},
    {"1mm", 241'000'000'000, 250'000'000'000},
    {"submm", 300'000'000'000, 7'500'000'000'000},
}};
constexpr double kHighestMhz = 7'500'000.0;

const Band* find_band(std::string_view name) {
    for (const Band& b : kBands)
        if (equal_ignoring_case(b.name, name)) return &b;
    return nullptr;
}

struct ModeName {
    const char* typed;  // upper case
    AdifMode adif;
};

// Typed modes and their ADIF names. The ADIF names map to themselves, so a
// mode read back from ADIF exports the same; the old emission designators
// (A1A, J3E, ...) are taken too.
constexpr ModeName kModes[] = {
    {"SSB", {"SSB", nullptr}},      {"USB", {"SSB", "USB"}},       {"LSB", {"SSB", "LSB"}},
    {"J3E", {"SSB", nullptr}},      {"A3J", {"SSB", nullptr}},     {"CW", {"CW", nullptr}},
    {"A1A", {"CW", nullptr}},       {"A1", {"CW", nullptr}},       {"FM", {"FM", nullptr}},
    {"NFM", {"FM", nullptr}},       {"F3E", {"FM", nullptr}},      {"AM", {"AM", nullptr}},
    {"A3E", {"AM", nullptr}},       {"A3", {"AM", nullptr}},       {"RTTY", {"RTTY", nullptr}},
    {"F1B", {"RTTY", nullptr}},     {"FT8", {"FT8", nullptr}},     {"FT4", {"MFSK", "FT4"}},
    {"JS8", {"MFSK", "JS8"}},       {"Q65", {"MFSK", "Q65"}},      {"MFSK16", {"MFSK", "MFSK16"}},
    {"MFSK", {"MFSK", nullptr}},    {"PSK", {"PSK", nullptr}},     {"PSK31", {"PSK", "PSK31"}},
    {"BPSK31", {"PSK", "BPSK31"}},  {"QPSK31", {"PSK", "QPSK31"}}, {"PSK63", {"PSK", "PSK63"}},
    {"PSK125", {"PSK", "PSK125"}},  {"JT65", {"JT65", nullptr}},   {"JT9", {"JT9", nullptr}},
    {"JT4", {"JT4", nullptr}},      {"FSK441", {"FSK441", nullptr}}, {"MSK144", {"MSK144", nullptr}},
    {"WSPR", {"WSPR", nullptr}},    {"OLIVIA", {"OLIVIA", nullptr}}, {"CONTESTI", {"CONTESTI", nullptr}},
    {"CONTESTIA", {"CONTESTI", nullptr}}, {"MT63", {"MT63", nullptr}}, {"THOR", {"THOR", nullptr}},
    {"HELL", {"HELL", nullptr}},    {"SSTV", {"SSTV", nullptr}},   {"ATV", {"ATV", nullptr}},
    {"FAX", {"FAX", nullptr}},      {"PKT", {"PKT", nullptr}},     {"PACKET", {"PKT", nullptr}},
    {"PAC", {"PAC", nullptr}},      {"PACTOR", {"PAC", nullptr}},  {"TOR", {"TOR", nullptr}},
    {"AMTOR", {"TOR", nullptr}},    {"DIGITALVOICE", {"DIGITALVOICE", nullptr}},
    {"DSTAR", {"DIGITALVOICE", "DSTAR"}}, {"DMR", {"DIGITALVOICE", "DMR"}},
    {"C4FM", {"DIGITALVOICE", "C4FM"}}, {"FREEDV", {"DIGITALVOICE", "FREEDV"}},
};

// One part of a call sign around the '/': the base call P D S.
bool base_call(std::string_view s) {
    std::size_t end = s.size();
    std::size_t i = end;
    while (i > 0 && is_upper(s[i - 1])) --i;
    const std::size_t suffix = end - i;
    if (suffix < 1 || suffix > 4) return false;
    end = i;
    while (i > 0 && is_digit(s[i - 1])) --i;
    const std::size_t digits = end - i;
    if (digits < 1 || digits > 3) return false;
    if (i < 1 || i > 3) return false;  // the prefix before the digits
    for (std::size_t k = 0; k < i; ++k)
        if (!is_upper(s[k]) && !is_digit(s[k])) return false;
    return true;
}

}  // namespace

std::string upper_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = upper(c);
    return out;
}

std::optional<std::string> adif_date(std::string_view typed) {
    std::array<std::string_view, 3> p;
    if (!split(typed, "/.-", 3, p)) return std::nullopt;
    if (!all_digits(p[0]) || !all_digits(p[1]) || !all_digits(p[2])) return std::nullopt;
    if (p[0].size() > 2 || p[1].size() > 2) return std::nullopt;
    int year = number(p[2]);
    if (p[2].size() == 2) year += year >= kPivotFirstYear % 100 ? 1900 : 2000;
    else if (p[2].size() != 4) return std::nullopt;
    const int month = number(p[1]), day = number(p[0]);
    if (!real_date(year, month, day)) return std::nullopt;
    std::string out;
    two(out, year / 100);
    two(out, year);
    two(out, month);
    two(out, day);
    return out;
}

std::optional<std::string> log_date(std::string_view yyyymmdd) {
    if (yyyymmdd.size() != 8 || !all_digits(yyyymmdd)) return std::nullopt;
    const int year = number(yyyymmdd.substr(0, 4)), month = number(yyyymmdd.substr(4, 2)),
              day = number(yyyymmdd.substr(6, 2));
    if (!real_date(year, month, day)) return std::nullopt;
    std::string out;
    two(out, day);
    out += '/';
    two(out, month);
    out += '/';
    if (year < kPivotFirstYear || year > kPivotLastYear) two(out, year / 100);
    two(out, year);
    return out;
}

std::optional<std::string> adif_time(std::string_view typed) {
    if (!typed.empty() && (typed.back() == 'z' || typed.back() == 'Z')) typed.remove_suffix(1);
    std::string_view h, m, s;
    std::array<std::string_view, 3> p;
    if (all_digits(typed) && (typed.size() == 4 || typed.size() == 6)) {
        h = typed.substr(0, 2);
        m = typed.substr(2, 2);
        if (typed.size() == 6) s = typed.substr(4, 2);
    } else if (split(typed, ":.", 3, p)) {
        h = p[0], m = p[1], s = p[2];
        if (s.size() != 2) return std::nullopt;
    } else if (split(typed, ":.", 2, p)) {
        h = p[0], m = p[1];
    } else {
        return std::nullopt;
    }
    if (!all_digits(h) || h.size() > 2 || !all_digits(m) || m.size() != 2) return std::nullopt;
    if (!s.empty() && !all_digits(s)) return std::nullopt;
    const int hh = number(h), mm = number(m), ss = s.empty() ? 0 : number(s);
    if (hh > 23 || mm > 59 || ss > 59) return std::nullopt;
    std::string out;
    two(out, hh);
    two(out, mm);
    if (!s.empty()) two(out, ss);
    return out;
}

std::optional<std::string> log_time(std::string_view hhmm) {
    if ((hhmm.size() != 4 && hhmm.size() != 6) || !all_digits(hhmm)) return std::nullopt;
    const int hh = number(hhmm.substr(0, 2)), mm = number(hhmm.substr(2, 2));
    const int ss = hhmm.size() == 6 ? number(hhmm.substr(4, 2)) : 0;
    if (hh > 23 || mm > 59 || ss > 59) return std::nullopt;
    std::string out;
    two(out, hh);
    out += ':';
    two(out, mm);
    return out;
}

std::optional<std::int64_t> frequency_hz(float freq_mhz) {
    if (!std::isfinite(freq_mhz) || freq_mhz <= 0.0f || static_cast<double>(freq_mhz) > kHighestMhz)
        return std::nullopt;
    // The decimal the operator typed, in hertz: 29.7 is the 10 m band's top
    // edge, though the float nearest to it lies just above.
    const std::string text = freq_text(freq_mhz);
    const std::int64_t hz = std::llround(std::strtod(text.c_str(), nullptr) * 1e6);
    if (hz <= 0) return std::nullopt;
    return hz;
}

std::string freq_text(float freq_mhz) {
    // Fixed notation of a float needs at most 39 digits before the point
    // and 45 after it.
    char text[128];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, freq_mhz, std::chars_format::fixed);
    if (ec != std::errc()) return "0";
    return std::string(text, end);
}

const char* band_for(std::int64_t freq_hz) {
    for (const Band& b : kBands)
        if (freq_hz >= b.lower_hz && freq_hz <= b.upper_hz) return b.name;
    return nullptr;
}

std::optional<std::int64_t> band_lower_edge_hz(std::string_view band) {
    const Band* b = find_band(band);
    if (!b) return std::nullopt;
    return b->lower_hz;
}

const char* band_name(std::string_view band) {
    const Band* b = find_band(band);
    return b ? b->name : nullptr;
}

std::optional<AdifMode> adif_mode(std::string_view typed) {
    for (const ModeName& m : kModes)
        if (equal_ignoring_case(typed, m.typed)) return m.adif;
    return std::nullopt;
}

bool looks_like_call(std::string_view word) {
    const std::string call = upper_ascii(word);
    bool has_base = false;
    std::size_t parts = 0, start = 0;
    for (;;) {
        const std::size_t end = std::min(call.find('/', start), call.size());
        const std::string_view part = std::string_view(call).substr(start, end - start);
        if (part.empty()) return false;
        for (const char c : part)
            if (!is_upper(c) && !is_digit(c)) return false;
        if (base_call(part)) has_base = true;
        if (++parts > 3) return false;
        if (end == call.size()) break;
        start = end + 1;
    }
    return has_base;
}

}  // namespace adif
