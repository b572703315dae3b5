#pragma once
// karven station: the station file (records/station_file.h) shown, or its
// settings set (`karven station --call IK2XYZ --locator JN45LL`; an empty
// value takes one away). A call must have a call's shape, a locator be
// one of 4 or 6 characters; no value holds a control character. Status 0
// when done, 1 when the file cannot be read or written, 2 for a bad
// command line.
//
// The station a run sees (station_for_run): the file's settings, then the
// environment's (KARVEN_CALL, KARVEN_LOCATOR), then the command line's,
// each over the one before, for that run only; nothing of it is written.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cli {

inline constexpr const char* kCallVariable = "KARVEN_CALL";
inline constexpr const char* kLocatorVariable = "KARVEN_LOCATOR";

// Values in code page 437, as the data files hold them; empty: not set.
struct Station {
    std::string call, operator_call, locator, name, qth, lotw_location;
    // Where the call came from, for messages: "stazion1", "KARVEN_CALL",
    // "--call"; empty when there is none.
    std::string call_from, locator_from;
};
// What a command line gives for one run (UTF-8, as typed).
struct StationOptions {
    std::optional<std::string> call, locator;
};
// The station of this run; `warning`, when the file could not be read or
// has lines it passes over, says so (the run goes on without them).
Station station_for_run(const StationOptions& options, std::string& warning);

// The settings of a command line, checked: "" when they may be written,
// else why not. Values UTF-8 as typed.
std::string check_station_setting(const std::string& name, const std::string& value);

int run_station(const std::vector<std::pair<std::string, std::string>>& changes);

}  // namespace cli
