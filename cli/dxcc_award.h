#pragma once
// karven dxcc: the DXCC award from the log. Each QSO's call (the first
// word, when it is a call: adif/dxcc_fields.h station_word) is resolved in
// the country file on the QSO's date; the entities worked are counted
// with their QSOs, first date, and the bands (160 m to 70 cm) and mode
// groups (CW, phone, data) they were worked on. Deleted entities (a QSO
// before a change of the list, dxcc/entity_dates.h) are counted apart, as
// the award counts them. The log is read once, front to back; memory
// grows with the entities (a few hundred) and the calls that resolve to
// none.
//
// Output: the award table as text (standard output, or --output FILE), or
// with --output FILE.pdf/.png/.svg a one-page picture drawn by the PDF
// module (printer/wall_chart.h), with the table's totals still printed.
// Status 0 when done; 1 when the log cannot be read or the output not
// written; 2 for a bad command line or no country file.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "adif/mode_groups.h"
#include "dxcc/prefix_table.h"
#include "core/word_reader.h"
#include "printer/wall_chart.h"
#include "records/confirmations.h"
#include "records/qso_record.h"

namespace cli::award {

// The award's bands in ADIF's spelling, and their column labels.
inline constexpr std::array<const char*, 14> kBands{"160m", "80m", "60m", "40m", "30m", "20m", "17m",
                                                    "15m",  "12m", "10m", "6m",  "4m",  "2m",  "70cm"};
using adif::kModeGroups;
enum class By { Band, Mode, Both };

struct Worked {
    std::size_t entity = 0;  // index in the prefix table's entities
    std::size_t qsos = 0;
    std::string first_date;   // YYYYMMDD, "" when no QSO had a date
    std::uint16_t bands = 0;  // bit i: kBands[i]
    std::uint8_t modes = 0;   // bit i: kModeGroups[i]
    // Of its QSOs, those confirmed as the run counts confirmations.
    std::size_t confirmed_qsos = 0;
    std::uint16_t confirmed_bands = 0;
    std::uint8_t confirmed_modes = 0;
};

// The continents of WAC, and the CQ zones of WAZ.
inline constexpr std::array<const char*, 6> kContinents{"NA", "SA", "EU", "AF", "AS", "OC"};
inline constexpr int kZones = 40;

struct Tally {
    std::size_t records = 0;
    std::vector<Worked> worked;                                   // by primary prefix
    std::vector<Worked> deleted;                                  // the deleted entities, the same way
    std::vector<std::pair<std::size_t, std::string>> unresolved;  // record number, the call (UTF-8)
    std::size_t names = 0;                                        // records whose first word is no call sign
    std::map<int, std::size_t> per_year;
    std::array<std::size_t, kBands.size()> per_band{};
    std::array<std::size_t, kModeGroups.size()> per_mode{};
    std::string last_date;  // YYYYMMDD of the latest QSO, "" when none had a date
    // Worked and confirmed side by side (a log with a confirmations file,
    // or confirmations asked for): what counts, for the headings.
    bool confirmations = false;
    std::string confirmed_by;                               // "LoTW and paper QSLs"
    std::uint64_t zones = 0, confirmed_zones = 0;           // bit z - 1: CQ zone z
    std::uint8_t continents = 0, confirmed_continents = 0;  // bit i: kContinents[i]
    // Of the current entities, as the award counts them.
    std::size_t band_slots() const;
    std::size_t mode_slots() const;
    std::size_t confirmed_band_slots() const;
    std::size_t confirmed_mode_slots() const;
};

// What counts as a confirmation in a run: the log's confirmations, and the
// kinds that count (records::bit of each).
struct Confirming {
    const records::Confirmations* confirmations = nullptr;
    std::uint8_t kinds = 0;
    std::string words;  // the kinds for headings: "LoTW and paper QSLs"
    // Called after the pass over the log, before the confirmations are
    // looked at: they may be read meanwhile (run_dxcc reads them on a
    // thread of their own while the log is read).
    std::function<void()> ready;
    std::size_t qsos_about = 0;  // how many QSOs the log may hold, for room made once
};
inline constexpr std::uint8_t kArrlKinds =
    records::bit(records::Confirmation::Lotw) | records::bit(records::Confirmation::Paper);
// --confirmed-by: "lotw,paper,eqsl" (any of them, once each); nullopt with
// `error` for another word.
std::optional<Confirming> confirming_kinds(std::string_view list, std::string& error);

// Reads the whole log; `log.failed()` tells whether it was read to its end.
// With `confirming`, each QSO is looked up in its confirmations.
Tally count(const dxcc::PrefixTable& countries, core::WordReader& log, const Confirming* confirming = nullptr);

// The award table as the command prints it.
std::string table_text(const Tally& tally, const dxcc::PrefixTable& countries, By by, const std::string& log_name);

// The centre of a Maidenhead locator (JN45, JN45LL), north and east
// positive; nullopt for no locator.
std::optional<std::pair<double, double>> locator_position(std::string_view locator);

// --needed: the entities of the country file still needed, for the whole
// award or on one band or mode group.
struct Needed {
    enum class On { Entity, Band, Mode } on = On::Entity;
    std::size_t index = 0;  // in kBands or kModeGroups
};
// "entity", a band of kBands ("20m", either case) or a mode group (CW, PH,
// DG); nullopt for another word.
std::optional<Needed> needed_of(std::string_view word);

// The worked and confirmed totals and the awards, as the table ends with
// them in the worked/confirmed view (cli/dxcc_awards.cpp), and the shorter
// lines of the picture.
std::vector<std::string> awards_lines(const Tally& tally, By by);
std::vector<std::string> picture_totals(const Tally& tally, By by);
// The entities still needed: never worked, and worked but not confirmed,
// on the whole or on the band or mode group asked.
std::string needed_text(const Tally& tally, const dxcc::PrefixTable& countries, const Needed& needed);

struct Options {
    std::string log_path = records::kLogFile;
    By by = By::Both;
    std::string output;        // empty: standard output
    std::string cty;           // --cty
    std::string locator;       // the station's locator (--locator, KARVEN_LOCATOR, the station file)
    std::string locator_from;  // which of them, for messages
    std::optional<double> lat, lon;
    std::string station_call;                // the station's own call, for the picture's title; empty: none known
    std::optional<Confirming> confirmed_by;  // --confirmed-by
    std::optional<Needed> needed;            // --needed
};
int run_dxcc(const Options& options);

// The picture's contents: the title (the station's call when known, else
// the log's name), the last QSO's date, the country file's version, the
// dots, the charts and the totals.
printer::WallChart wall_chart(const Tally& tally, const dxcc::PrefixTable& countries, const Options& options,
                              std::pair<double, double> station, const std::string& locator);

// Where the picture finds its coastlines: $KARVEN_GSHHG, else Debian's folder.
std::string coastline_folder();

}  // namespace cli::award
