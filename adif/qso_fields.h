#pragma once
// The log's typed words and ADIF's field values, each way: dates, times,
// frequencies and bands, modes. (Call signs: adif/call_sign.h.)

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
// Whether adif_date() gives the word a value, asked without making it.
bool is_typed_date(std::string_view typed);
// YYYYMMDD back as the log's dd/mm/yy (dd/mm/yyyy outside the pivot years);
// nullopt when it is no valid ADIF date.
std::optional<std::string> log_date(std::string_view yyyymmdd);

// ---- times ----
// A typed time (10:40, 9:05, 1040, 10.40, 10:40:30, 104030, with or
// without a closing Z) as HHMM or HHMMSS.
std::optional<std::string> adif_time(std::string_view typed);
// Whether adif_time() gives the word a value, asked without making it.
bool is_typed_time(std::string_view typed);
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
// The lowest band's lower edge (2190m): no frequency below it is in a band.
inline constexpr double kLowestBandMhz = 0.1357;
// The name as ADIF spells it ("40m", "70cm"), or nullptr for no band.
const char* band_name(std::string_view band);
// The frequency word an import writes for a QSO that gave its BAND alone:
// the band's first whole kilohertz with three decimals ("14.000",
// "54.001" for 5m), where a frequency typed or read from a rig has six.
// The program reads it as any frequency; the export writes BAND alone for
// it. Empty for no band.
std::string band_edge_word(std::string_view band);
bool is_band_edge_word(std::string_view word);

// ---- modes ----
struct AdifMode {
    const char* mode;
    const char* submode;  // nullptr: none
};
// The ADIF mode of a typed mode (case ignored): every name of ADIF's mode
// and submode enumerations (3.1.7), so "usb" is SSB with USB and
// "JT9H_FAST" JT9 with "JT9H FAST", and the old designators (A1A, J3E).
std::optional<AdifMode> adif_mode(std::string_view typed);
// The ADIF mode of one of hamlib's rig modes that ADIF has no name for
// (CWR is CW); a null `mode` for the data modes (PKTUSB, FM-D, ...), which
// stand for whatever data mode the computer ran.
std::optional<AdifMode> rig_mode(std::string_view word);
// The application field that keeps a mode ADIF has no name for.
inline constexpr const char* kUnknownModeField = "APP_KARVEN_MODE";

std::string upper_ascii(std::string_view text);

}  // namespace adif
