/*
 * Converts the words typed in the log to ADIF field values and back, for dates, times,
 * frequencies, bands and modes. Typed dates and times each go through a single parser, shared by
 * the converter and the yes-or-no check, so the two cannot disagree. Frequencies become whole
 * hertz before they meet the band table, which keeps the comparisons at the edges exact. Modes are
 * found by binary search in constant tables whose order is checked at compile time. Input that
 * cannot be converted gives nullopt, nullptr or an empty string, and the band and mode pointers
 * handed out refer to string literals, so nobody frees them.
 */
#include "adif/qso_fields.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "core/ascii.h"

namespace adif {

namespace {

using core::ascii::is_digit;

// An empty piece counts as not numeric, so callers need no separate check for it.
bool all_digits(std::string_view s) {
    if (s.empty()) return false;
    for (const char c : s)
        if (!is_digit(c)) return false;
    return true;
}

// Expects digits already checked and at most four of them, as its callers pass, so the value fits
// an int. On no digits or on overflow from_chars leaves n at 0 and nothing is reported.
int number(std::string_view digits) {
    int n = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), n);
    return n;
}

// Century years are leap only when 400 divides them: 2000 is, 1900 is not.
bool is_leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The year itself is not range-checked; it only decides the length of February.
bool real_date(int year, int month, int day) {
    static constexpr std::array<int, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be checked before it is used, since month - 1 indexes the table below.
    if (month < 1 || month > 12 || day < 1) return false;
    // For 29/02/2000 this is 28 + 1 = 29, so the day passes; for 1900 it stays 28 and the same day
    // is refused.
    const int days = kDays[static_cast<std::size_t>(month - 1)] + (month == 2 && is_leap(year) ? 1 : 0);
    return day <= days;
}

// Appends n (0-99) as two digits.
void two(std::string& out, int n) {
    // The % 10 drops everything above the tens, so a caller may pass a whole year and get its last
    // two digits.
    out += static_cast<char>('0' + n / 10 % 10);
    out += static_cast<char>('0' + n % 10);
}

// Plain ASCII whatever the locale: bytes outside a-z, accented letters among them, pass through
// unchanged.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    // Equal sizes are what make b[i] valid in the loop below.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i])) return false;
    return true;
}

// Reads a run of digits at `at` as a number, at most `max` of them: their
// count (0 when none).
std::size_t digits(std::string_view s, std::size_t& at, std::size_t max, int& n) {
    // `at` is moved past the digits taken, so successive calls walk through the word. A run longer
    // than `max` is not an error here: in "121/12/91" the day stops after "12", and the caller
    // then finds '1' where it wants a separator.
    const std::size_t start = at;
    // Reset first, so the result never depends on what the caller's variable held.
    n = 0;
    while (at < s.size() && at - start < max && is_digit(s[at])) n = n * 10 + (s[at++] - '0');
    return at - start;
}

// The typed date forms taken apart in one pass (the check asks this of
// every record): d or dd, a separator of "/.-", m or mm, the same
// separator, yy or yyyy; a real date.
struct TypedDate {
    // The year is the full one, with the pivot already applied to two-digit input.
    int year, month, day;
};
std::optional<TypedDate> typed_date(std::string_view typed) {
    std::size_t at = 0;
    int day = 0, month = 0, year = 0;
    const std::size_t day_digits = digits(typed, at, 2, day);
    // The bounds test has to come before the separator is read, or a word such as "21" would be
    // read past its end.
    if (day_digits == 0 || at >= typed.size()) return std::nullopt;
    const char sep = typed[at++];
    if (sep != '/' && sep != '.' && sep != '-') return std::nullopt;
    // The order of the three tests matters: the month moves `at`, the size test guards the read,
    // and only then is the second separator compared with the first. "21/12.91" fails on the last
    // of them.
    if (digits(typed, at, 2, month) == 0 || at >= typed.size() || typed[at++] != sep) return std::nullopt;
    // Reading stops at four digits, so a longer year leaves characters over and fails the end test
    // below; a three-digit year such as 991 fails the count.
    const std::size_t year_digits = digits(typed, at, 4, year);
    if (at != typed.size() || (year_digits != 2 && year_digits != 4)) return std::nullopt;
    // kPivotFirstYear % 100 is 69, so 91 becomes 1991 and 69 becomes 1969, while 68 becomes 2068.
    // The test is on the number of digits typed, not on the value, so a year typed with four
    // digits is taken as it stands.
    if (year_digits == 2) year += year >= kPivotFirstYear % 100 ? 1900 : 2000;
    // Must follow the pivot, because 29/02/00 is a real date only once 00 has become 2000.
    if (!real_date(year, month, day)) return std::nullopt;
    return TypedDate{year, month, day};
}

// The typed time forms taken apart in one pass, a closing Z aside: hhmm or
// hhmmss, or h or hh, a separator of ":.", mm, and perhaps the same
// separator and ss; a real time of day.
struct TypedTime {
    int hour, minute, second;
    // Whether seconds were typed, which `second` alone cannot tell: "10:40" and "10:40:00" both
    // have 0 there, but adif_time() writes 1040 for one and 104000 for the other.
    bool seconds;
};
std::optional<TypedTime> typed_time(std::string_view typed) {
    // Just one Z is taken off. A lone "Z" leaves an empty word, which fails below for want of an
    // hour.
    if (!typed.empty() && (typed.back() == 'z' || typed.back() == 'Z')) typed.remove_suffix(1);
    std::size_t at = 0;
    TypedTime t{0, 0, 0, false};
    // Without a separator the length is the only guide to where the hour ends, so three digits are
    // refused: "940" goes to the other branch, reads 94 as the hour and finds '0' in place of a
    // separator.
    if (all_digits(typed) && (typed.size() == 4 || typed.size() == 6)) {
        digits(typed, at, 2, t.hour);
        digits(typed, at, 2, t.minute);
        // For a four-digit word nothing is left to read here, so the count is 0, `second` stays 0
        // and `seconds` stays false.
        t.seconds = digits(typed, at, 2, t.second) == 2;
    } else {
        if (digits(typed, at, 2, t.hour) == 0 || at >= typed.size()) return std::nullopt;
        const char sep = typed[at++];
        if (sep != ':' && sep != '.') return std::nullopt;
        // The hour may have one digit, the minute may not: "9:05" is a time, "10:4" is refused.
        if (digits(typed, at, 2, t.minute) != 2) return std::nullopt;
        if (at < typed.size()) {
            // The separator is tested against the first one, so "10:40.30" fails, and the seconds
            // need both digits like the minutes.
            if (typed[at++] != sep || digits(typed, at, 2, t.second) != 2) return std::nullopt;
            t.seconds = true;
        }
        // Anything left after the seconds, such as a third digit, refuses the whole word.
        if (at != typed.size()) return std::nullopt;
    }
    // Both branches meet here, so "2460" and "24:60" fall to the same limits. Midnight is 00:00,
    // never 24:00.
    if (t.hour > 23 || t.minute > 59 || t.second > 59) return std::nullopt;
    return t;
}

// The edges are 64-bit because the upper bands go far beyond what 32 bits hold: the last one ends
// at 7'500'000'000'000 Hz.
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
// The upper edge of the table's last band in MHz, so it has to change along with that entry.
// frequency_hz() refuses whatever lies above it.
constexpr double kHighestMhz = 7'500'000.0;
// Ties the constant in the header to the first entry of the table, which must stay the lowest
// band. The 0.5 rounds the product before the cast cuts it: 0.1357 MHz must come out as 135'700
// Hz.
static_assert(kBands.front().lower_hz == static_cast<std::int64_t>(kLowestBandMhz * 1e6 + 0.5));

// The pointer is to an entry of the constant table, so it stays valid for the whole run; nullptr
// means no such band.
const Band* find_band(std::string_view name) {
    for (const Band& b : kBands)
        if (equal_ignoring_case(b.name, name)) return &b;
    return nullptr;
}

// One entry of the mode tables. The name must be in upper case, because find_mode() raises the
// typed word and then compares exactly, so an entry with a small letter would never be found.
struct ModeName {
    std::string_view name;  // upper case
    AdifMode adif;
};

// The one ordering used both by the compile-time checks and by the binary search; they must agree.
// It is plain character order, so a blank comes before '-', that before the digits, and '_' after
// the capitals: "DOM-M" precedes "DOM11".
constexpr bool by_name(const ModeName& a, const ModeName& b) { return a.name < b.name; }

// The ADIF 3.1.7 Mode and Submode enumerations, every name once: each
// mode as itself, each submode with its mode. The import-only modes
// (PSK31, JT65A, ...) are each a submode now, so they are read as that.
constexpr ModeName kAdifModes[] = {
    {"8PSK1000", {"PSK", "8PSK1000"}},
    {"8PSK1000F", {"PSK", "8PSK1000F"}},
    {"8PSK1200F", {"PSK", "8PSK1200F"}},
    {"8PSK125", {"PSK", "8PSK125"}},
    {"8PSK125F", {"PSK", "8PSK125F"}},
    {"8PSK125FL", {"PSK", "8PSK125FL"}},
    {"8PSK250", {"PSK", "8PSK250"}},
    {"8PSK250F", {"PSK", "8PSK250F"}},
    {"8PSK250FL", {"PSK", "8PSK250FL"}},
    {"8PSK500", {"PSK", "8PSK500"}},
    {"8PSK500F", {"PSK", "8PSK500F"}},
    {"AM", {"AM", nullptr}},
    {"AMTORFEC", {"TOR", "AMTORFEC"}},
    {"ARDOP", {"ARDOP", nullptr}},
    {"ASCI", {"RTTY", "ASCI"}},
    {"ATV", {"ATV", nullptr}},
    {"C4FM", {"DIGITALVOICE", "C4FM"}},
    {"CHIP", {"CHIP", nullptr}},
    {"CHIP128", {"CHIP", "CHIP128"}},
    {"CHIP64", {"CHIP", "CHIP64"}},
    {"CLO", {"CLO", nullptr}},
    {"CONTESTI", {"CONTESTI", nullptr}},
    {"CW", {"CW", nullptr}},
    {"DIGITALVOICE", {"DIGITALVOICE", nullptr}},
    {"DMR", {"DIGITALVOICE", "DMR"}},
    {"DOM-M", {"DOMINO", "DOM-M"}},
    {"DOM11", {"DOMINO", "DOM11"}},
    {"DOM16", {"DOMINO", "DOM16"}},
    {"DOM22", {"DOMINO", "DOM22"}},
    {"DOM4", {"DOMINO", "DOM4"}},
    {"DOM44", {"DOMINO", "DOM44"}},
    {"DOM5", {"DOMINO", "DOM5"}},
    {"DOM8", {"DOMINO", "DOM8"}},
    {"DOM88", {"DOMINO", "DOM88"}},
    {"DOMINO", {"DOMINO", nullptr}},
    {"DOMINOEX", {"DOMINO", "DOMINOEX"}},
    {"DOMINOF", {"DOMINO", "DOMINOF"}},
    {"DSTAR", {"DIGITALVOICE", "DSTAR"}},
    {"DYNAMIC", {"DYNAMIC", nullptr}},
    {"FAX", {"FAX", nullptr}},
    {"FM", {"FM", nullptr}},
    {"FMHELL", {"HELL", "FMHELL"}},
    {"FREEDATA", {"DYNAMIC", "FREEDATA"}},
    {"FREEDV", {"DIGITALVOICE", "FREEDV"}},
    {"FSK", {"FSK", nullptr}},
    {"FSK31", {"PSK", "FSK31"}},
    {"FSK441", {"FSK441", nullptr}},
    {"FSKH105", {"HELL", "FSKH105"}},
    {"FSKH245", {"HELL", "FSKH245"}},
    {"FSKHELL", {"HELL", "FSKHELL"}},
    {"FSQCALL", {"MFSK", "FSQCALL"}},
    {"FST4", {"MFSK", "FST4"}},
    {"FST4W", {"MFSK", "FST4W"}},
    {"FT2", {"MFSK", "FT2"}},
    {"FT4", {"MFSK", "FT4"}},
    {"FT8", {"FT8", nullptr}},
    {"GTOR", {"TOR", "GTOR"}},
    {"HELL", {"HELL", nullptr}},
    {"HELL80", {"HELL", "HELL80"}},
    {"HELLX5", {"HELL", "HELLX5"}},
    {"HELLX9", {"HELL", "HELLX9"}},
    {"HFSK", {"HELL", "HFSK"}},
    {"ISCAT", {"ISCAT", nullptr}},
    {"ISCAT-A", {"ISCAT", "ISCAT-A"}},
    {"ISCAT-B", {"ISCAT", "ISCAT-B"}},
    {"JS8", {"MFSK", "JS8"}},
    {"JT4", {"JT4", nullptr}},
    {"JT44", {"JT44", nullptr}},
    {"JT4A", {"JT4", "JT4A"}},
    {"JT4B", {"JT4", "JT4B"}},
    {"JT4C", {"JT4", "JT4C"}},
    {"JT4D", {"JT4", "JT4D"}},
    {"JT4E", {"JT4", "JT4E"}},
    {"JT4F", {"JT4", "JT4F"}},
    {"JT4G", {"JT4", "JT4G"}},
    {"JT65", {"JT65", nullptr}},
    {"JT65A", {"JT65", "JT65A"}},
    {"JT65B", {"JT65", "JT65B"}},
    {"JT65B2", {"JT65", "JT65B2"}},
    {"JT65C", {"JT65", "JT65C"}},
    {"JT65C2", {"JT65", "JT65C2"}},
    {"JT6M", {"JT6M", nullptr}},
    {"JT9", {"JT9", nullptr}},
    {"JT9-1", {"JT9", "JT9-1"}},
    {"JT9-10", {"JT9", "JT9-10"}},
    {"JT9-2", {"JT9", "JT9-2"}},
    {"JT9-30", {"JT9", "JT9-30"}},
    {"JT9-5", {"JT9", "JT9-5"}},
    {"JT9A", {"JT9", "JT9A"}},
    {"JT9B", {"JT9", "JT9B"}},
    {"JT9C", {"JT9", "JT9C"}},
    {"JT9D", {"JT9", "JT9D"}},
    {"JT9E", {"JT9", "JT9E"}},
    {"JT9E FAST", {"JT9", "JT9E FAST"}},
    {"JT9F", {"JT9", "JT9F"}},
    {"JT9F FAST", {"JT9", "JT9F FAST"}},
    {"JT9G", {"JT9", "JT9G"}},
    {"JT9G FAST", {"JT9", "JT9G FAST"}},
    {"JT9H", {"JT9", "JT9H"}},
    {"JT9H FAST", {"JT9", "JT9H FAST"}},
    {"JTMS", {"MFSK", "JTMS"}},
    {"LSB", {"SSB", "LSB"}},
    {"M17", {"DIGITALVOICE", "M17"}},
    {"MFSK", {"MFSK", nullptr}},
    {"MFSK11", {"MFSK", "MFSK11"}},
    {"MFSK128", {"MFSK", "MFSK128"}},
    {"MFSK128L", {"MFSK", "MFSK128L"}},
    {"MFSK16", {"MFSK", "MFSK16"}},
    {"MFSK22", {"MFSK", "MFSK22"}},
    {"MFSK31", {"MFSK", "MFSK31"}},
    {"MFSK32", {"MFSK", "MFSK32"}},
    {"MFSK4", {"MFSK", "MFSK4"}},
    {"MFSK64", {"MFSK", "MFSK64"}},
    {"MFSK64L", {"MFSK", "MFSK64L"}},
    {"MFSK8", {"MFSK", "MFSK8"}},
    {"MSK144", {"MSK144", nullptr}},
    {"MT63", {"MT63", nullptr}},
    {"MTONE", {"MTONE", nullptr}},
    {"NAVTEX", {"TOR", "NAVTEX"}},
    {"OFDM", {"OFDM", nullptr}},
    {"OLIVIA", {"OLIVIA", nullptr}},
    {"OLIVIA 16/1000", {"OLIVIA", "OLIVIA 16/1000"}},
    {"OLIVIA 16/500", {"OLIVIA", "OLIVIA 16/500"}},
    {"OLIVIA 32/1000", {"OLIVIA", "OLIVIA 32/1000"}},
    {"OLIVIA 4/125", {"OLIVIA", "OLIVIA 4/125"}},
    {"OLIVIA 4/250", {"OLIVIA", "OLIVIA 4/250"}},
    {"OLIVIA 8/250", {"OLIVIA", "OLIVIA 8/250"}},
    {"OLIVIA 8/500", {"OLIVIA", "OLIVIA 8/500"}},
    {"OPERA", {"OPERA", nullptr}},
    {"OPERA-BEACON", {"OPERA", "OPERA-BEACON"}},
    {"OPERA-QSO", {"OPERA", "OPERA-QSO"}},
    {"PAC", {"PAC", nullptr}},
    {"PAC2", {"PAC", "PAC2"}},
    {"PAC3", {"PAC", "PAC3"}},
    {"PAC4", {"PAC", "PAC4"}},
    {"PAX", {"PAX", nullptr}},
    {"PAX2", {"PAX", "PAX2"}},
    {"PCW", {"CW", "PCW"}},
    {"PKT", {"PKT", nullptr}},
    {"PSK", {"PSK", nullptr}},
    {"PSK10", {"PSK", "PSK10"}},
    {"PSK1000", {"PSK", "PSK1000"}},
    {"PSK1000RC2", {"PSK", "PSK1000RC2"}},
    {"PSK125", {"PSK", "PSK125"}},
    {"PSK125RC10", {"PSK", "PSK125RC10"}},
    {"PSK125RC12", {"PSK", "PSK125RC12"}},
    {"PSK125RC16", {"PSK", "PSK125RC16"}},
    {"PSK125RC4", {"PSK", "PSK125RC4"}},
    {"PSK125RC5", {"PSK", "PSK125RC5"}},
    {"PSK250", {"PSK", "PSK250"}},
    {"PSK250RC2", {"PSK", "PSK250RC2"}},
    {"PSK250RC3", {"PSK", "PSK250RC3"}},
    {"PSK250RC5", {"PSK", "PSK250RC5"}},
    {"PSK250RC6", {"PSK", "PSK250RC6"}},
    {"PSK250RC7", {"PSK", "PSK250RC7"}},
    {"PSK2K", {"PSK2K", nullptr}},
    {"PSK31", {"PSK", "PSK31"}},
    {"PSK500", {"PSK", "PSK500"}},
    {"PSK500RC2", {"PSK", "PSK500RC2"}},
    {"PSK500RC3", {"PSK", "PSK500RC3"}},
    {"PSK500RC4", {"PSK", "PSK500RC4"}},
    {"PSK63", {"PSK", "PSK63"}},
    {"PSK63F", {"PSK", "PSK63F"}},
    {"PSK63RC10", {"PSK", "PSK63RC10"}},
    {"PSK63RC20", {"PSK", "PSK63RC20"}},
    {"PSK63RC32", {"PSK", "PSK63RC32"}},
    {"PSK63RC4", {"PSK", "PSK63RC4"}},
    {"PSK63RC5", {"PSK", "PSK63RC5"}},
    {"PSK800RC2", {"PSK", "PSK800RC2"}},
    {"PSKAM10", {"PSK", "PSKAM10"}},
    {"PSKAM31", {"PSK", "PSKAM31"}},
    {"PSKAM50", {"PSK", "PSKAM50"}},
    {"PSKFEC31", {"PSK", "PSKFEC31"}},
    {"PSKHELL", {"HELL", "PSKHELL"}},
    {"Q15", {"Q15", nullptr}},
    {"Q65", {"MFSK", "Q65"}},
    {"QPSK125", {"PSK", "QPSK125"}},
    {"QPSK250", {"PSK", "QPSK250"}},
    {"QPSK31", {"PSK", "QPSK31"}},
    {"QPSK500", {"PSK", "QPSK500"}},
    {"QPSK63", {"PSK", "QPSK63"}},
    {"QRA64", {"QRA64", nullptr}},
    {"QRA64A", {"QRA64", "QRA64A"}},
    {"QRA64B", {"QRA64", "QRA64B"}},
    {"QRA64C", {"QRA64", "QRA64C"}},
    {"QRA64D", {"QRA64", "QRA64D"}},
    {"QRA64E", {"QRA64", "QRA64E"}},
    {"RIBBIT_PIX", {"OFDM", "RIBBIT_PIX"}},
    {"RIBBIT_SMS", {"OFDM", "RIBBIT_SMS"}},
    {"ROS", {"ROS", nullptr}},
    {"ROS-EME", {"ROS", "ROS-EME"}},
    {"ROS-HF", {"ROS", "ROS-HF"}},
    {"ROS-MF", {"ROS", "ROS-MF"}},
    {"RTTY", {"RTTY", nullptr}},
    {"RTTYM", {"RTTYM", nullptr}},
    {"SCAMP_FAST", {"FSK", "SCAMP_FAST"}},
    {"SCAMP_OO", {"MTONE", "SCAMP_OO"}},
    {"SCAMP_OO_SLW", {"MTONE", "SCAMP_OO_SLW"}},
    {"SCAMP_SLOW", {"FSK", "SCAMP_SLOW"}},
    {"SCAMP_VSLOW", {"FSK", "SCAMP_VSLOW"}},
    {"SIM31", {"PSK", "SIM31"}},
    {"SITORB", {"TOR", "SITORB"}},
    {"SLOWHELL", {"HELL", "SLOWHELL"}},
    {"SSB", {"SSB", nullptr}},
    {"SSTV", {"SSTV", nullptr}},
    {"T10", {"T10", nullptr}},
    {"THOR", {"THOR", nullptr}},
    {"THOR-M", {"THOR", "THOR-M"}},
    {"THOR100", {"THOR", "THOR100"}},
    {"THOR11", {"THOR", "THOR11"}},
    {"THOR16", {"THOR", "THOR16"}},
    {"THOR22", {"THOR", "THOR22"}},
    {"THOR25X4", {"THOR", "THOR25X4"}},
    {"THOR4", {"THOR", "THOR4"}},
    {"THOR5", {"THOR", "THOR5"}},
    {"THOR50X1", {"THOR", "THOR50X1"}},
    {"THOR50X2", {"THOR", "THOR50X2"}},
    {"THOR8", {"THOR", "THOR8"}},
    {"THRB", {"THRB", nullptr}},
    {"THRBX", {"THRB", "THRBX"}},
    {"THRBX1", {"THRB", "THRBX1"}},
    {"THRBX2", {"THRB", "THRBX2"}},
    {"THRBX4", {"THRB", "THRBX4"}},
    {"THROB1", {"THRB", "THROB1"}},
    {"THROB2", {"THRB", "THROB2"}},
    {"THROB4", {"THRB", "THROB4"}},
    {"TOR", {"TOR", nullptr}},
    {"USB", {"SSB", "USB"}},
    {"V4", {"V4", nullptr}},
    {"VARA FM 1200", {"DYNAMIC", "VARA FM 1200"}},
    {"VARA FM 9600", {"DYNAMIC", "VARA FM 9600"}},
    {"VARA HF", {"DYNAMIC", "VARA HF"}},
    {"VARA SATELLITE", {"DYNAMIC", "VARA SATELLITE"}},
    {"VOI", {"VOI", nullptr}},
    {"WINMOR", {"WINMOR", nullptr}},
    {"WSPR", {"WSPR", nullptr}},
};
// The binary search in find_mode() would miss names in an unsorted table, so an entry added in the
// wrong place stops the build.
static_assert(std::is_sorted(std::begin(kAdifModes), std::end(kAdifModes), by_name));
// Looking at neighbours is enough to find a repeated name only because the table is sorted. A
// second entry of the same name could never be reached by the search.
static_assert(std::adjacent_find(std::begin(kAdifModes), std::end(kAdifModes),
                                 [](const ModeName& a, const ModeName& b) { return a.name == b.name; }) ==
              std::end(kAdifModes));

// Typed words ADIF has no name for, and the ADIF mode they stand for: the
// old emission designators and long names.
constexpr ModeName kTypedModes[] = {
    {"A1", {"CW", nullptr}},
    {"A1A", {"CW", nullptr}},
    {"A3", {"AM", nullptr}},
    {"A3E", {"AM", nullptr}},
    {"A3J", {"SSB", nullptr}},
    {"AMTOR", {"TOR", nullptr}},
    {"CONTESTIA", {"CONTESTI", nullptr}},
    {"F1B", {"RTTY", nullptr}},
    {"F3E", {"FM", nullptr}},
    {"J3E", {"SSB", nullptr}},
    {"NFM", {"FM", nullptr}},
    {"PACKET", {"PKT", nullptr}},
    {"PACTOR", {"PAC", nullptr}},
};

// hamlib's names of the rig's modes (what the entry stores from the rig),
// with the ADIF mode they are written as; a null mode is a data mode
// (audio from a computer on a voice channel), written as the export's
// data mode.
constexpr ModeName kRigModes[] = {
    {"AM-D", {nullptr, nullptr}},   {"AMN", {"AM", nullptr}},       {"AMS", {"AM", nullptr}},
    {"CWN", {"CW", nullptr}},       {"CWR", {"CW", nullptr}},       {"D-STAR", {"DIGITALVOICE", "DSTAR"}},
    {"ECSSLSB", {"SSB", "LSB"}},    {"ECSSUSB", {"SSB", "USB"}},    {"FM-D", {nullptr, nullptr}},
    {"FMN", {"FM", nullptr}},       {"LSB-D", {nullptr, nullptr}},  {"PKTAM", {nullptr, nullptr}},
    {"PKTFM", {nullptr, nullptr}},  {"PKTFMN", {nullptr, nullptr}}, {"PKTLSB", {nullptr, nullptr}},
    {"PKTUSB", {nullptr, nullptr}}, {"PSKR", {"PSK", nullptr}},     {"RTTYR", {"RTTY", nullptr}},
    {"SAH", {"AM", nullptr}},       {"SAL", {"AM", nullptr}},       {"SAM", {"AM", nullptr}},
    {"USB-D", {nullptr, nullptr}},  {"WFM", {"FM", nullptr}},
};
// These two tables go through the same binary search and need the same order.
static_assert(std::is_sorted(std::begin(kTypedModes), std::end(kTypedModes), by_name));
static_assert(std::is_sorted(std::begin(kRigModes), std::end(kRigModes), by_name));

}  // namespace

// The length does not change, and only the letters a-z are touched.
std::string upper_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = upper(c);
    return out;
}

namespace {

// The entry of the sorted `table` for the word (case ignored; a '_' also
// stands for the blank of a name such as "JT9H FAST", which the log keeps so).
template <std::size_t N>
const ModeName* find_mode(const ModeName (&table)[N], std::string_view typed) {
    // No name in the tables comes near 32 characters (the longest have 14), so an overlong word is
    // refused before it is copied.
    if (typed.empty() || typed.size() > 32) return nullptr;
    std::string word = upper_ascii(typed);
    // The word is tried as typed first, since some names really contain an underscore, such as
    // "SCAMP_FAST". Only then are the underscores read as blanks: "jt9h_fast" misses as
    // "JT9H_FAST" and is found as "JT9H FAST".
    for (int pass = 0; pass < 2; ++pass) {
        const ModeName* m = std::lower_bound(std::begin(table), std::end(table), ModeName{word, {}}, by_name);
        // lower_bound gives the first name not less than the word, which may be another one or the
        // end: "SSB2" lands on "SSTV". Hence both tests, the end first.
        if (m != std::end(table) && m->name == word) return m;
        // Without an underscore the second pass would repeat the first search.
        if (word.find('_') == std::string::npos) break;
        std::replace(word.begin(), word.end(), '_', ' ');
    }
    return nullptr;
}

}  // namespace

std::optional<std::string> adif_date(std::string_view typed) {
    const std::optional<TypedDate> d = typed_date(typed);
    if (!d) return std::nullopt;
    std::string out;
    // The year goes out in two halves: 1991 / 100 gives "19", then two() keeps "91" of the whole
    // year.
    two(out, d->year / 100);
    two(out, d->year);
    two(out, d->month);
    two(out, d->day);
    return out;
}

bool is_typed_date(std::string_view typed) { return typed_date(typed).has_value(); }

std::optional<std::string> log_date(std::string_view yyyymmdd) {
    // The exact length is what makes the fixed substr() positions below valid.
    if (yyyymmdd.size() != 8 || !all_digits(yyyymmdd)) return std::nullopt;
    const int year = number(yyyymmdd.substr(0, 4)), month = number(yyyymmdd.substr(4, 2)),
              day = number(yyyymmdd.substr(6, 2));
    if (!real_date(year, month, day)) return std::nullopt;
    std::string out;
    two(out, day);
    out += '/';
    two(out, month);
    out += '/';
    // The century is written just where two digits would read back as another year: 1991 gives
    // 21/12/91, but 31/12/1968 keeps all four, since 68 would come back as 2068.
    if (year < kPivotFirstYear || year > kPivotLastYear) two(out, year / 100);
    two(out, year);
    return out;
}

std::optional<std::string> adif_time(std::string_view typed) {
    const std::optional<TypedTime> t = typed_time(typed);
    if (!t) return std::nullopt;
    std::string out;
    two(out, t->hour);
    two(out, t->minute);
    // Seconds are written when they were typed, even if they are 00.
    if (t->seconds) two(out, t->second);
    return out;
}

bool is_typed_time(std::string_view typed) { return typed_time(typed).has_value(); }

std::optional<std::string> log_time(std::string_view hhmm) {
    // Only the ADIF form is taken here, no separators and no closing Z, unlike adif_time().
    if ((hhmm.size() != 4 && hhmm.size() != 6) || !all_digits(hhmm)) return std::nullopt;
    const int hh = number(hhmm.substr(0, 2)), mm = number(hhmm.substr(2, 2));
    const int ss = hhmm.size() == 6 ? number(hhmm.substr(4, 2)) : 0;
    // The seconds are checked although they are dropped from the result, so "104099" is refused
    // and not turned into 10:40.
    if (hh > 23 || mm > 59 || ss > 59) return std::nullopt;
    std::string out;
    two(out, hh);
    out += ':';
    two(out, mm);
    return out;
}

std::optional<std::int64_t> frequency_hz(float freq_mhz) {
    // The finite test comes first because NaN would slip through both comparisons that follow it.
    // The upper limit also keeps the later conversion to 64-bit hertz well within range.
    if (!std::isfinite(freq_mhz) || freq_mhz <= 0.0f || static_cast<double>(freq_mhz) > kHighestMhz)
        return std::nullopt;
    // The decimal the operator typed, in hertz: 29.7 is the 10 m band's top
    // edge, though the float nearest to it lies just above.
    char text[128];
    // With no precision given, to_chars writes the shortest decimal that reads back as the same
    // float. One byte is held back for the terminator, which strtod() below needs.
    const auto [end, ec] = std::to_chars(text, text + sizeof text - 1, freq_mhz, std::chars_format::fixed);
    if (ec != std::errc()) return std::nullopt;
    *end = '\0';
    // The double strtod() reads from it: its digits and a power of ten,
    // both exact doubles, give it in one correctly rounded division.
    static constexpr double kTens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    // For 29.7 the loop ends with digits 297 and decimals 1, so mhz is 297 / 10 and the result
    // 29'700'000 Hz.
    std::uint64_t digits = 0;
    std::size_t decimals = 0;
    bool point = false, exact = true;
    for (const char* p = text; p < end; ++p) {
        if (*p == '.') {
            point = true;
            continue;
        }
        // Tested before the digit is added: up to this limit digits * 10 + 9 is at most 2^53,
        // below which a double holds every whole number. Once false it stays false, and `digits`
        // is then not used.
        exact = exact && digits <= ((std::uint64_t{1} << 53) - 9) / 10;
        digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
        // Adds one for each digit after the point, as `point` counts as 0 or 1.
        decimals += point;
    }
    // The slow path is for very small values, with too many decimals for the table or too many
    // digits for an exact double.
    const double mhz = exact && decimals < std::size(kTens) ? static_cast<double>(digits) / kTens[decimals]
                                                            : std::strtod(text, nullptr);
    // Rounded, not cut: the product can land a hair below the whole number, and cutting would then
    // lose a hertz and move an edge out of its band.
    const std::int64_t hz = std::llround(mhz * 1e6);
    // A frequency under half a hertz is above 0 as typed but rounds to 0, and is refused here.
    if (hz <= 0) return std::nullopt;
    return hz;
}

std::string freq_text(float freq_mhz) {
    // Fixed notation of a float needs at most 39 digits before the point
    // and 45 after it.
    char text[128];
    // No byte is kept for a terminator, since the string is built from the two ends. There is no
    // range check either: judging whether the frequency is usable is left to frequency_hz().
    const auto [end, ec] = std::to_chars(text, text + sizeof text, freq_mhz, std::chars_format::fixed);
    if (ec != std::errc()) return "0";
    return std::string(text, end);
}

// The bands do not overlap, so at most one matches: 6m ends at 54'000'000 Hz and 5m begins one
// hertz higher. A frequency in a gap, such as 27'125'000, gives nullptr.
const char* band_for(std::int64_t freq_hz) {
    for (const Band& b : kBands)
        if (freq_hz >= b.lower_hz && freq_hz <= b.upper_hz) return b.name;
    return nullptr;
}

// Hands back the table's own spelling rather than the caller's, so "40M" becomes "40m".
const char* band_name(std::string_view band) {
    const Band* b = find_band(band);
    return b ? b->name : nullptr;
}

std::optional<AdifMode> adif_mode(std::string_view typed) {
    // ADIF's own names come first and the typed words are a fallback. The rig's names are not
    // tried here: "CWR" gives nullopt and has to be looked up with rig_mode().
    const ModeName* m = find_mode(kAdifModes, typed);
    if (!m) m = find_mode(kTypedModes, typed);
    if (!m) return std::nullopt;
    return m->adif;
}

std::optional<AdifMode> rig_mode(std::string_view word) {
    // A data mode is found too, but with a null `mode`, so the caller has to test that pointer as
    // well as the optional before using it as text.
    if (const ModeName* m = find_mode(kRigModes, word)) return m->adif;
    return std::nullopt;
}

std::string band_edge_word(std::string_view band) {
    const Band* b = find_band(band);
    if (!b) return {};
    // Rounded up, so that the word never falls below the band: 2190m begins at 135'700 Hz and
    // gives 136, 5m at 54'000'001 and gives 54'001. An edge on a whole kilohertz stays as it is.
    const std::int64_t khz = (b->lower_hz + 999) / 1000;  // the first whole kilohertz in the band
    char text[32];
    // The padding to three digits keeps the decimals right: 14'000 kHz is "14.000", not "14.0".
    std::snprintf(text, sizeof text, "%lld.%03lld", static_cast<long long>(khz / 1000),
                  static_cast<long long>(khz % 1000));
    return text;
}

bool is_band_edge_word(std::string_view word) {
    const std::size_t point = word.find('.');
    // Requires something before the point and exactly three characters after it, so "14.000000", a
    // frequency with six decimals, is not taken for a band edge.
    if (point == std::string_view::npos || point == 0 || word.size() - point != 4) return false;
    // After this the word holds only digits and one point, so strtof() meets no sign, blank or
    // exponent.
    if (!all_digits(word.substr(0, point)) || !all_digits(word.substr(point + 1))) return false;
    const float mhz = std::strtof(std::string(word).c_str(), nullptr);
    const std::optional<std::int64_t> hz = frequency_hz(mhz);
    const char* band = hz ? band_for(*hz) : nullptr;
    // The word must be the very one its band would be given. "14.001" lies in 20m but that band's
    // word is "14.000"; "54.000" belongs to 6m, whose word is "50.000"; "014.000" has the right
    // value but not the right spelling.
    return band && band_edge_word(band) == word;
}

}  // namespace adif
