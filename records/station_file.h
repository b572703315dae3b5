#pragma once
// The station file, stazion1 in the data folder: who keeps the log and
// where, for what the program writes beyond the log (the export's
// STATION_CALLSIGN and MY_GRIDSQUARE, the DXCC map's centre and title).
// Plain text in the data files' manner (code page 437, CR LF; LF alone
// reads the same), one setting a line: its name, blanks, its value, the
// rest of the line (blanks inside kept, those around it not):
//
//     call IK2XYZ
//     locator JN45LL
//     name Mario Rossi
//
// The names are those of kStationSettings. Blank lines and lines that
// begin with # are passed over, and so is a line of a name the program
// does not know (told, and kept as it is when the file is written); a
// setting given twice counts the first time.
//
// The file is the program's own data: written only through its store
// (records/data_store.h), under its lock, by rewrite (a crash leaves the
// old file or the new one, each whole), the lines not changed kept as they
// were (each ended CR LF). Nothing but `karven station` writes it.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/file_lock.h"
#include "records/data_store.h"

namespace records {

inline constexpr const char* kStationFile = "stazion1";
// A station file is a few lines; a larger one is refused (EFBIG).
inline constexpr std::size_t kLargestStationFile = 64 * 1024;

struct StationSetting {
    const char* name;  // in the file, and --NAME on the command line
    const char* what;  // for the usage and the listing
};
inline constexpr std::array<StationSetting, 6> kStationSettings{{
    {"call", "the station's call sign (STATION_CALLSIGN)"},
    {"operator", "the operator's call, when not the station's (OPERATOR)"},
    {"locator", "the Maidenhead locator, 4 or 6 characters (MY_GRIDSQUARE)"},
    {"name", "the operator's name (MY_NAME)"},
    {"qth", "the station's town (MY_CITY)"},
    {"lotw-location", "the LoTW station location's name in TQSL"},
}};
bool is_station_setting(std::string_view name);

// The file's lines and the settings they give.
class StationFile {
public:
    // `problems`: a line each that is passed over ("line 3: ...").
    static StationFile parse(std::string_view text, std::vector<std::string>* problems = nullptr);
    // The value (code page 437), or nullopt when the file does not set it.
    std::optional<std::string> get(std::string_view name) const;
    // Sets the value (code page 437; no line end in it), or takes the
    // setting away for an empty one: its line changed in place, or added
    // at the end.
    void set(std::string_view name, std::string_view value);
    // The file's text, every line with CR LF.
    std::string text() const;
    // The settings given, in the order of kStationSettings.
    std::vector<std::pair<std::string, std::string>> settings() const;

private:
    std::vector<std::string> lines_;  // without their line ends
};

struct StationRead {
    bool absent = false;  // no station file: nothing set
    int error = 0;        // it could not be read (its errno; core::kNotRegularFile for a FIFO, a device)
    StationFile file;
    std::vector<std::string> problems;
};
StationRead read_station(const std::string& path = kStationFile);

// The settings changed in the file (created when missing), under its lock
// (waiting as `wait` says), by rewrite; `now` gets what the file then
// holds. Failed with errno, Stopped when the wait gave up: the file is as
// it was.
DataStore::Outcome write_station(const std::string& path,
                                 const std::vector<std::pair<std::string, std::string>>& changes,
                                 const core::LockWait& wait, StationFile& now);

}  // namespace records
