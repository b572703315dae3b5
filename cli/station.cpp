/*
 * Checks, writes and prints the settings of the station file, and works out the station that one
 * run uses. run_station without changes reads the file and prints it; with changes it turns each
 * typed value into code page 437, has them written, and prints the settings the write hands back.
 * It does not check the values itself, so a caller passes each pair through check_station_setting
 * first. station_for_run layers three sources for the call and the locator, and takes the other
 * fields from the file alone.
 */
#include "cli/station.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "adif/call_sign.h"
#include "adif/qso_fields.h"
#include "adif/text_fold.h"
#include "cli/dxcc_award.h"
#include "core/input_file.h"
#include "core/cp437.h"
#include "records/station_file.h"

namespace cli {

namespace {

// Counted in bytes of the UTF-8 text as typed, before the conversion to code page 437, so an
// accented letter uses up more than one.
constexpr std::size_t kLongestValue = 64;

std::string shown(const std::string& cp437) { return adif::terminal_safe(core::cp437::to_utf8(cp437)); }

// The wait of a command for another writer of the file: said once, then
// as long as it takes.
core::LockWait waiting_for(const char* file) {
    // The flag lives in the returned closure, hence mutable: each call of waiting_for gives a wait
    // that speaks once. The file name is held as a bare pointer and must outlive the closure.
    return [file, told = false](const std::optional<core::LockHolder>& holder) mutable {
        if (!told)
            std::fprintf(stderr, "karven station: %s is held by %s; waiting for it\n", file,
                         core::holder_text(holder).c_str());
        told = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return true;
    };
}

void show(const records::StationFile& file) {
    const auto settings = file.settings();
    if (settings.empty()) {
        std::printf("%s sets nothing; set the station with karven station --call CALL --locator LOCATOR\n",
                    records::kStationFile);
        return;
    }
    std::printf("%s:\n", records::kStationFile);
    for (const auto& [name, value] : settings) std::printf("  %-14s %s\n", name.c_str(), shown(value).c_str());
}

}  // namespace

std::string check_station_setting(const std::string& name, const std::string& value) {
    if (!records::is_station_setting(name)) return "--" + name + " is no setting of the station";
    // unsigned char matters: where char is signed, the bytes of UTF-8 letters would be negative,
    // fall below 0x20 and be refused.
    for (const unsigned char c : value)
        if (c < 0x20 || c == 0x7f) return "--" + name + " takes one line of text, without control characters";
    if (value.size() > kLongestValue) return "--" + name + " takes at most " + std::to_string(kLongestValue) + " bytes";
    // An empty value means "take the setting away", so it must pass before the shape tests below,
    // which it could not meet.
    if (value.empty()) return {};
    if ((name == "call" || name == "operator") && !adif::is_call_sign(value))
        return "--" + name + ": \"" + adif::terminal_safe(value) + "\" is no call sign";
    if (name == "locator" && !award::locator_position(value))
        return "--locator: \"" + adif::terminal_safe(value) + "\" is no locator of 4 or 6 characters";
    return {};
}

Station station_for_run(const StationOptions& options, std::string& warning) {
    warning.clear();
    const records::StationRead read = records::read_station();
    // A read error hides the problems, and of several problems only the first goes into the
    // warning; run_station prints each of them.
    if (read.error != 0)
        warning = std::string("cannot read ") + records::kStationFile + ": " + core::error_text(read.error).c_str();
    else if (!read.problems.empty())
        warning = std::string(records::kStationFile) + ": " + adif::terminal_safe(read.problems.front());
    Station s;
    const auto from_file = [&](const char* name, std::string& into) {
        if (const std::optional<std::string> v = read.file.get(name)) into = *v;
    };
    from_file("call", s.call);
    from_file("operator", s.operator_call);
    from_file("locator", s.locator);
    from_file("name", s.name);
    from_file("qth", s.qth);
    from_file("lotw-location", s.lotw_location);
    if (!s.call.empty()) s.call_from = records::kStationFile;
    if (!s.locator.empty()) s.locator_from = records::kStationFile;
    // Runs after the file's values are in place, so the later source wins: with IK2XYZ in the file
    // and KARVEN_CALL=IK2XYZ/P, the call is IK2XYZ/P and its source KARVEN_CALL, unless --call is
    // given. A variable set to empty text counts as unset.
    const auto over = [](const std::optional<std::string>& option, const char* variable, const char* flag,
                         std::string& into, std::string& from) {
        if (const char* env = std::getenv(variable); env && *env) {
            into = core::cp437::from_utf8(env);
            from = variable;
        }
        if (option) {
            into = core::cp437::from_utf8(*option);
            from = flag;
        }
    };
    over(options.call, kCallVariable, "--call", s.call, s.call_from);
    over(options.locator, kLocatorVariable, "--locator", s.locator, s.locator_from);
    // Done after the layering, so a lower-case call is raised whichever source it came from.
    s.call = adif::upper_ascii(s.call);
    s.operator_call = adif::upper_ascii(s.operator_call);
    return s;
}

int run_station(const std::vector<std::pair<std::string, std::string>>& changes) {
    if (changes.empty()) {
        const records::StationRead read = records::read_station();
        if (read.error != 0) {
            std::fprintf(stderr, "karven station: cannot read %s: %s\n", records::kStationFile,
                         core::error_text(read.error).c_str());
            return 1;
        }
        for (const std::string& p : read.problems)
            std::fprintf(stderr, "karven station: %s: %s\n", records::kStationFile, adif::terminal_safe(p).c_str());
        // No file yet is an ordinary state, so it ends with status 0 and a hint.
        if (read.absent) {
            std::printf("no %s here: set the station with karven station --call CALL --locator LOCATOR\n",
                        records::kStationFile);
            return 0;
        }
        show(read.file);
        return 0;
    }
    std::vector<std::pair<std::string, std::string>> cp437;
    for (const auto& [name, value] : changes) {
        std::string v = core::cp437::from_utf8(value);
        if (name == "call" || name == "operator" || name == "locator") v = adif::upper_ascii(v);
        cp437.emplace_back(name, v);
    }
    records::StationFile now;
    switch (records::write_station(records::kStationFile, cp437, waiting_for(records::kStationFile), now)) {
        case records::DataStore::Outcome::Stored: break;
        case records::DataStore::Outcome::Failed:
        case records::DataStore::Outcome::Stopped:
            std::fprintf(stderr, "karven station: cannot write %s: %s; it is as it was\n", records::kStationFile,
                         core::error_text(errno).c_str());
            return 1;
    }
    show(now);
    return 0;
}

}  // namespace cli
