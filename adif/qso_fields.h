#pragma once
// The log's typed words and ADIF's field values, each way: dates, times,
// frequencies and bands, modes, and what passes for a call sign.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace adif {

// The word the log holds for a field that has no value (what adif-import
// writes for a field the ADIF record lacks); exported as no field at all.
inline constexpr std::string_view kNoValue = "-";

// ---- dates ----
// Two-digit years: 69-99 are 1969-1999, 00-68 are 2000-2068 (the POSIX
// rule for %y). Dates outside those years are stored with four digits.
inline constexpr int kPivotFirstYear = 1969;
inline constexpr int kPivotLastYear = 2068;

// A typed date (dd/mm/yy, d/m/yy, dd/mm/yyyy, dd.mm.yy, dd-mm-yy; one
// separator throughout) as ADIF's YYYYMMDD, when it is a real date.
std::optional<std::string> adif_date(std::string_view typed);
// YYYYMMDD back as the log's dd/mm/yy (dd/mm/yyyy outside the pivot years);
// nullopt when it is no valid ADIF date.
std::optional<std::string> log_date(std::string_view yyyymmdd);

// ---- times ----
// A typed time (10:40, 9:05, 1040, 10.40, 10:40:30, 104030, with or
// without a closing Z) as HHMM or HHMMSS.
std::optional<std::string> adif_time(std::string_view typed);
// HHMM or HHMMSS back as the log's hh:mm (the seconds dropped, as the
// entry screen's times have none).
std::optional<std::string> log_time(std::string_view hhmm);

// ---- frequencies and bands ----
// The frequency in whole hertz, for the band edges: that of freq_text(), so
// that FREQ and BAND agree; nullopt for what is no usable frequency (not
// above 0, not finite, beyond the last band).
std::optional<std::int64_t> frequency_hz(float freq_mhz);
// The FREQ value: the shortest decimal in MHz that reads back as the same
// single-precision value (the log's 28.073999 is the typed 28.074), no
// exponent, no trailing zeros ("7.05", "144").
std::string freq_text(float freq_mhz);
// The ADIF band a frequency lies in (edges included), or nullptr.
const char* band_for(std::int64_t freq_hz);
// A band's lower edge in hertz (case ignored); nullopt for no ADIF band.
std::optional<std::int64_t> band_lower_edge_hz(std::string_view band);
// The name as ADIF spells it ("40m", "70cm"), or nullptr for no band.
const char* band_name(std::string_view band);

// ---- modes ----
struct AdifMode {
    const char* mode;
    const char* submode;  // nullptr: none
};
// The ADIF mode of a typed mode (case ignored): "usb" is SSB with USB.
std::optional<AdifMode> adif_mode(std::string_view typed);
// The application field that keeps a mode ADIF has no name for.
inline constexpr const char* kUnknownModeField = "APP_KARVEN_MODE";

// ---- call signs ----
// Whether a word, upper-cased, has the shape of a call sign: an optional
// portable prefix and suffix around a base call of 1-3 characters of
// prefix ending in a letter, 1-3 digits and a 1-4 letter suffix (IK2ABC,
// W1AW, 4X1AB, 3DA0XX, IK2ABC/P, DL/IK2ABC).
bool looks_like_call(std::string_view word);

std::string upper_ascii(std::string_view text);

}  // namespace adif
