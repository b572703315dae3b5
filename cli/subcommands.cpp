/*
 * Turns the arguments after a subcommand's name into that subcommand's options and runs it.
 * run_subcommand looks the name up in a table and hands the command function an Args cursor. Each
 * command loops until the cursor is at the end, and the cursor moves only past what was
 * recognised, so an unknown argument is still there to be named in the usage error. Rules that tie
 * several options together are tested after the loop, because options may come in any order. Usage
 * errors return 2 before the subcommand's own work starts.
 */
#include "cli/subcommands.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/adif_import.h"
#include "cli/data_check.h"
#include "cli/dxcc_award.h"
#include "cli/qsl.h"
#include "cli/station.h"
#include "adif/dxcc_fields.h"
#include "cli/wsjtx_log.h"
#include "adif/export.h"
#include "adif/import.h"
#include "adif/text_fold.h"
#include "core/cp437.h"
#include "core/module.h"
#include "core/output_file.h"
#include "core/version.h"
#include "printer/pdf_module.h"
#include "printer/print_pdf.h"
#include "records/data_files.h"
#include "records/station_file.h"

namespace cli {

namespace {

// The usage texts are kept in step with the parsing loops by hand. Each must end in a newline,
// since usage_error and help_or_version print it as it is and add none.
constexpr const char* kExportUsage =
    "usage: karven adif-export [--log FILE] [--output FILE] [--data-mode NAME] [--cty FILE]\n"
    "                          [--call CALL] [--locator LOC]\n"
    "Writes the whole log (log3 in the current folder unless --log names\n"
    "another) as an ADIF 3.1 file, to standard output or to --output FILE.\n"
    "Records that cannot be converted in full are listed on standard error.\n"
    "  --data-mode NAME   the ADIF mode or submode the rig's data modes\n"
    "                     (PKTUSB, USB-D, ...) are written as (default FT8)\n"
    "  --call CALL        the station's call for this export (STATION_CALLSIGN)\n"
    "  --locator LOC      the station's locator for this export (MY_GRIDSQUARE)\n"
    "With the country file (--cty FILE, KARVEN_CTY, or Debian's hamradio-files)\n"
    "each call also gets its DXCC, COUNTRY, CQZ, ITUZ and CONT. The station\n"
    "file (karven station) gives each QSO STATION_CALLSIGN, OPERATOR,\n"
    "MY_GRIDSQUARE, MY_NAME and MY_CITY, and the log's confirmations (qsl1)\n"
    "its QSL_SENT, QSL_RCVD, LOTW_QSL_RCVD and EQSL_QSL_RCVD with their dates.\n";
constexpr const char* kQslUsage =
    "usage: karven qsl [--log FILE] --received CALL DATE [--time HH:MM] [--band BAND] [--mode MODE]\n"
    "                  [--which N[,N...]|all] [--on DATE] [--undo]\n"
    "       karven qsl [--log FILE] --sent CALL DATE [the same]\n"
    "       karven qsl [--log FILE] --unconfirmed [--band BAND] [--mode MODE] [--entity PREFIX]\n"
    "                  [--confirmed-by lotw,paper,eqsl] [--cty FILE]\n"
    "       karven qsl [--log FILE] --to-send\n"
    "Marks a paper QSL received or sent for the QSO of the log (log3 in the\n"
    "current folder unless --log names another) with CALL on DATE (dd/mm/yy\n"
    "or YYYY-MM-DD), in the log's confirmations (qsl1); or lists the QSOs not\n"
    "confirmed yet, or those whose card came and was not answered.\n"
    "  --time HH:MM, --band BAND, --mode MODE   narrow the QSOs of the day\n"
    "  --which N[,N...]|all   which of several (else asked at a terminal)\n"
    "  --on DATE              the day of the card (default today)\n"
    "  --undo                 take the mark away\n"
    "  --entity PREFIX        only the QSOs of one DXCC entity (K, DL, 3D2/c)\n"
    "  --confirmed-by LIST    what counts as a confirmation (default lotw,paper)\n";
constexpr const char* kStationUsage =
    "usage: karven station [--call CALL] [--operator CALL] [--locator LOC] [--name \"NAME\"]\n"
    "                      [--qth \"TOWN\"] [--lotw-location \"NAME\"]\n"
    "Shows the station file (stazion1 in the current folder), or sets what the\n"
    "options give in it (an empty value takes a setting away):\n"
    "  --call CALL              the station's call sign\n"
    "  --operator CALL          the operator's call, when it is not the station's\n"
    "  --locator LOC            the Maidenhead locator (4 or 6 characters)\n"
    "  --name \"NAME\"            the operator's name\n"
    "  --qth \"TOWN\"             the station's town\n"
    "  --lotw-location \"NAME\"   the name of the station location in TQSL\n"
    "adif-export writes them with each QSO, and dxcc centres its map on the\n"
    "locator. KARVEN_CALL and KARVEN_LOCATOR, or --call and --locator of a\n"
    "command, take their place for one run.\n";
constexpr const char* kDxccUsage =
    "usage: karven dxcc [--log FILE] [--by band|mode|both] [--output FILE] [--cty FILE]\n"
    "                   [--locator LOC | --lat DEG --lon DEG] [--call CALL]\n"
    "                   [--confirmed-by lotw,paper,eqsl] [--needed entity|BAND|CW|PH|DG]\n"
    "Reads the log (log3 in the current folder unless --log names another) and\n"
    "prints the DXCC award table: the entities worked, their QSOs, first QSO,\n"
    "bands and mode groups, the totals, and the calls that resolve to no entity.\n"
    "--output FILE writes the table to FILE; a FILE ending in .pdf, .png or .svg\n"
    "gets a one-page picture instead: a map centred on the station (--locator,\n"
    "--lat/--lon, or KARVEN_LOCATOR) and charts of the QSOs. The country file is\n"
    "--cty FILE, else KARVEN_CTY, else Debian's (package hamradio-files).\n"
    "The station file (karven station) gives the locator and the call of the\n"
    "picture's title; --call CALL (or KARVEN_CALL) names another for this run.\n"
    "A log with confirmations (qsl1) is shown worked and confirmed side by side,\n"
    "with DXCC Mixed, Phone, CW and Digital, the DXCC Challenge, WAZ and WAC:\n"
    "  --confirmed-by LIST   what confirms a QSO (default lotw,paper, as the\n"
    "                        ARRL counts; eqsl for the awards that take eQSLs)\n"
    "  --needed WHAT         the entities still needed, never worked or not\n"
    "                        confirmed: entity, or on one band (20m) or mode\n"
    "                        group (CW, PH, DG)\n";
constexpr const char* kImportUsage =
    "usage: karven adif-import FILE [--log FILE] [--dry-run]\n"
    "Appends the QSOs of the ADIF file FILE to the log (log3 in the current\n"
    "folder unless --log names another), skipping those already in it.\n"
    "  --dry-run   show what would be appended, and write nothing\n";
constexpr const char* kWsjtxLogUsage =
    "usage: karven wsjtx-log [--listen [HOST:]PORT] [--log FILE] [--catch-up FILE]\n"
    "Stores in the log (log3 in the current folder unless --log names another)\n"
    "each QSO that WSJT-X, JTDX or JS8Call announces over UDP, as adif-import\n"
    "stores it, until SIGINT or SIGTERM. A line on standard output per QSO.\n"
    "It takes whichever kind arrives on its port: point any of these at\n"
    "127.0.0.1 and that port, in the program's Settings, Reporting (defaults in\n"
    "brackets):\n"
    "  WSJT-X, JTDX  \"UDP Server:\", \"UDP Server port number:\" [2237]; JTDX sends\n"
    "                \"Logged ADIF\" with \"Enable sending logged QSO ADIF data\"\n"
    "  JS8Call       \"Enable UDP Server API\", \"UDP Server Port:\" [2242]\n"
    "  an ADIF record: WSJT-X \"Enable logged contact ADIF broadcast\", JTDX\n"
    "                \"Enable sending to secondary UDP server\", JS8Call \"Enable\n"
    "                sending logged contacts to N1MM logging software\" [2333]\n"
    "  --listen [HOST:]PORT   where to listen (default 127.0.0.1:2237; a\n"
    "                         multicast group such as 224.0.0.73:2237 is joined)\n"
    "  --catch-up FILE        first import the ADIF file (e.g. wsjtx_log.adi)\n";
constexpr const char* kCheckUsage =
    "usage: karven check [--log FILE] [--phone FILE] [--swl FILE]\n"
    "       karven check --fix-utf8 FILE\n"
    "Reads the log, the phone book and the SWL log (log3, telefon2 and freq2\n"
    "in the current folder unless named) and reports, by line, what the\n"
    "program would read wrongly. Exit status 0 when they are clean, 1 if not.\n"
    "--fix-utf8 FILE writes FILE.cp437, a copy of FILE with its UTF-8 text\n"
    "turned into code page 437, for you to review; FILE itself is not changed.\n";
constexpr const char* kPrintPdfUsage =
    "usage: karven print-pdf [INPUT] [--output FILE] [--paper a4|letter]\n"
    "Turns a printer stream (INPUT, default prn in the current folder; - is\n"
    "standard input) into PDF pages, one per form feed, written to INPUT.pdf\n"
    "unless --output names the file (- is standard output). Paper: A4 unless\n"
    "--paper letter.\n";

// The arguments after the subcommand's name, option by option.
class Args {
public:
    // Skips the program's name and the subcommand's, so argc must be at least 2, which
    // run_subcommand makes sure of. The views point into argv, which lasts as long as the program,
    // so a word stays valid after the cursor has passed it.
    Args(int argc, char** argv) : args_(argv + 2, argv + argc) {}
    bool done() const { return at_ >= args_.size(); }
    // Neither peek nor take checks the range: call them, and option_value, only while done() is
    // false.
    std::string_view peek() const { return args_[at_]; }
    std::string_view take() { return args_[at_++]; }
    // "--name VALUE" or "--name=VALUE": the value, or false when missing.
    bool option_value(std::string_view name, std::string& value) {
        const std::string_view arg = peek();
        // The form with a separate value. The next word is taken whatever it looks like, which
        // lets a negative number through: --lon -70.5 gives "-70.5".
        if (arg == name) {
            // The cursor and the value stay as they were, so the caller's chain of tests runs on
            // and ends by naming this option.
            if (at_ + 1 >= args_.size()) return false;
            ++at_;
            value = take();
            return true;
        }
        // The '=' must stand right after the name, so --log does not match --logbook=x. For
        // --log=my the name has 5 characters, arg[5] is '=' and the value is substr(6), "my". With
        // --log= the value is empty and the option still counts as given.
        if (arg.size() > name.size() && arg.substr(0, name.size()) == name && arg[name.size()] == '=') {
            value = arg.substr(name.size() + 1);
            ++at_;
            return true;
        }
        return false;
    }

private:
    std::vector<std::string_view> args_;
    std::size_t at_ = 0;
};

// Returns the status so that a command can report and leave in one statement. The message is
// printed with its length because a string_view need not end in a zero byte.
int usage_error(const char* usage, std::string_view what) {
    std::fprintf(stderr, "karven: %.*s\n%s", static_cast<int>(what.size()), what.data(), usage);
    return 2;
}

// --help and --version, wherever they stand among a subcommand's
// arguments: the status to end with, or nullopt for any other argument.
std::optional<int> help_or_version(std::string_view arg, const char* usage) {
    // The comma drops the result of fputs and yields 0. A caller must test whether the optional
    // holds something, not whether the status is nonzero: after --help it holds 0, and the command
    // still has to end.
    if (arg == "--help" || arg == "-h") return std::fputs(usage, stdout), 0;
    if (arg == "--version") return print_version();
    return std::nullopt;
}

// --call and --locator of a command: a station for this run, checked as
// karven station checks it. False when the value was given but is none.
bool station_option(Args& args, StationOptions& station, const char* usage, const char* command, int& status) {
    // The result tells whether an argument was taken, good or bad. A refused value shows only in
    // status, which becomes 2 and is otherwise left alone, so the caller sets it to 0 beforehand
    // and looks at it after a true result.
    std::string value;
    // Remembered because value may come from either option, and the name decides both the check to
    // apply and the member to fill.
    const bool call = args.option_value("--call", value);
    if (!call && !args.option_value("--locator", value)) return false;
    if (const std::string why = check_station_setting(call ? "call" : "locator", value); !why.empty()) {
        status = usage_error(usage, std::string(command) + ": " + why);
        return true;
    }
    (call ? station.call : station.locator) = value;
    return true;
}

int export_command(Args args) {
    adif::ExportOptions options;
    std::string cty;
    StationOptions station;
    while (!args.done()) {
        if (const auto done = help_or_version(args.peek(), kExportUsage)) return *done;
        // Declared inside the loop so that each turn starts from 0, as station_option needs.
        int status = 0;
        if (station_option(args, station, kExportUsage, "adif-export", status)) {
            if (status != 0) return status;
            continue;
        }
        std::string data_mode;
        if (args.option_value("--data-mode", data_mode)) {
            // Looked up while parsing, so a name that is no ADIF mode ends the command before any
            // output file is begun.
            const std::optional<adif::AdifMode> mode = adif::adif_mode(data_mode);
            if (!mode) return usage_error(kExportUsage, "adif-export: " + data_mode + " is no ADIF mode");
            options.choices.data_mode = *mode;
            continue;
        }
        // The chain stops at the first option that matches. That is needed as well as quick: the
        // match may have moved the cursor to the end, where another test would read past the last
        // argument. When none matches the cursor has not moved, and peek() names the culprit.
        if (!args.option_value("--log", options.log_path) && !args.option_value("--output", options.output_path) &&
            !args.option_value("--cty", cty))
            return usage_error(kExportUsage, "adif-export: unknown argument " + std::string(args.peek()));
    }
    // Called after the loop, when the log's path is final: --log may stand anywhere among the
    // arguments.
    records::protect_log(options.log_path);
    core::remove_temporary_files_on_signals();
    // Without the country file the export is what it always was, and says so once.
    const std::string path = dxcc::country_file_path(cty);
    std::vector<std::string> problems;
    std::string error;
    // Loading may fail as a whole, which leaves the optional empty and fills error, or pass over
    // single entries, which are listed in problems. Neither stops the export.
    const std::optional<dxcc::PrefixTable> countries = dxcc::PrefixTable::load(path, problems, error);
    for (const std::string& p : problems)
        std::fprintf(stderr, "karven adif-export: %s: %s (skipped)\n", path.c_str(), adif::terminal_safe(p).c_str());
    // options keeps only a pointer into this optional, so countries has to stay alive until
    // run_export returns.
    if (countries)
        options.countries = &*countries;
    else
        std::fprintf(stderr, "karven adif-export: %s; %s left out\n", dxcc::missing_file_message(path, error).c_str(),
                     adif::kDxccFieldNames);
    std::string warning;
    // Reads the station file only now, once the options are known to be good. A warning is printed
    // and the export goes on with the settings that could be had.
    const Station s = station_for_run(station, warning);
    if (!warning.empty()) std::fprintf(stderr, "karven adif-export: %s\n", warning.c_str());
    // Filled by position, so the order here must follow the members of the export's station. The
    // values stay in code page 437, unlike those that dxcc_command passes on.
    options.station = {s.call, s.operator_call, s.locator, s.name, s.qth};
    return adif::run_export(options);
}

int qsl_command(Args args) {
    QslOptions options;
    // options.action has a default, so it cannot show whether an action was given; this flag can.
    bool action = false;
    // Refuses a second action, even the same one again, so --sent A D1 --sent B D2 is an error and
    // does not quietly keep the last. The final line sets the flag and returns true in one.
    const auto set_action = [&](QslOptions::Action a) {
        if (action) return false;
        options.action = a;
        return action = true;
    };
    while (!args.done()) {
        if (const auto done = help_or_version(args.peek(), kQslUsage)) return *done;
        // Stays good after take(), because it views argv and not the cursor; the messages below
        // still name the option once the cursor has moved on.
        const std::string_view arg = args.peek();
        std::string value, word;
        if (arg == "--received" || arg == "--sent") {
            if (!set_action(arg == "--received" ? QslOptions::Action::Received : QslOptions::Action::Sent))
                return usage_error(kQslUsage, "qsl: one of --received, --sent, --unconfirmed and --to-send");
            args.take();
            // The call and the date are two plain words, so option_value, which reads one, does
            // not fit. A word that starts with -- is not taken for either: --received --band 20m
            // is a usage error, not a call named --band.
            if (args.done() || args.peek().starts_with("--"))
                return usage_error(kQslUsage, "qsl: " + std::string(arg) + " takes a call and a date");
            options.call = args.take();
            if (args.done() || args.peek().starts_with("--"))
                return usage_error(kQslUsage, "qsl: " + std::string(arg) + " takes a call and a date");
            options.date = args.take();
        } else if (arg == "--unconfirmed" || arg == "--to-send") {
            if (!set_action(arg == "--unconfirmed" ? QslOptions::Action::Unconfirmed : QslOptions::Action::ToSend))
                return usage_error(kQslUsage, "qsl: one of --received, --sent, --unconfirmed and --to-send");
            args.take();
        } else if (arg == "--undo") {
            options.undo = true;
            args.take();
        } else if (args.option_value("--log", options.log_path) || args.option_value("--cty", options.cty)) {
        } else if (args.option_value("--confirmed-by", value)) {
            std::string why;
            // An empty result means the list was not understood, and why then holds the reason.
            options.confirmed_by = award::confirming_kinds(value, why);
            if (!options.confirmed_by) return usage_error(kQslUsage, "qsl: " + why);
        } else {
            bool taken = false;
            // Pairs each option with the member it fills. The texts are stored as typed, without a
            // check of their form here, and a repeated option replaces the earlier value: --band
            // 20m --band 40m leaves 40m.
            for (auto [name, into] : {std::pair{"--time", &options.time}, std::pair{"--band", &options.band},
                                      std::pair{"--mode", &options.mode}, std::pair{"--which", &options.which},
                                      std::pair{"--on", &options.on}, std::pair{"--entity", &options.entity}})
                if (args.option_value(name, word)) {
                    *into = word;
                    taken = true;
                    // Needed for more than speed: the cursor may now stand at the end, and trying
                    // the next name would peek past it.
                    break;
                }
            if (!taken) return usage_error(kQslUsage, "qsl: unknown argument " + std::string(arg));
        }
    }
    // Without this a bare karven qsl would run the default action and list the unconfirmed QSOs.
    if (!action) return usage_error(kQslUsage, "qsl: --received, --sent, --unconfirmed or --to-send?");
    const bool marking = options.action == QslOptions::Action::Received || options.action == QslOptions::Action::Sent;
    // The time, the choice, the day of the card and the undo concern one mark, so they are refused
    // with the lists. --band and --mode are in neither test and pass with any action.
    if (!marking && (options.undo || options.which || options.on || options.time))
        return usage_error(kQslUsage, "qsl: --time, --which, --on and --undo go with --received and --sent");
    if (marking && (options.entity || options.confirmed_by))
        return usage_error(kQslUsage, "qsl: --entity and --confirmed-by go with --unconfirmed");
    return run_qsl(options);
}

int station_command(Args args) {
    std::vector<std::pair<std::string, std::string>> changes;
    while (!args.done()) {
        if (const auto done = help_or_version(args.peek(), kStationUsage)) return *done;
        bool taken = false;
        // The options come from the table of settings, so a setting added there is accepted here
        // at once; kStationUsage has to be extended by hand.
        for (const records::StationSetting& setting : records::kStationSettings) {
            std::string value;
            if (!args.option_value(std::string("--") + setting.name, value)) continue;
            // The first refused value ends the command, so nothing is written even when the
            // settings before it were good. An empty value passes and goes on as the wish to
            // remove the setting.
            if (const std::string why = check_station_setting(setting.name, value); !why.empty())
                return usage_error(kStationUsage, "station: " + why);
            changes.emplace_back(setting.name, value);
            taken = true;
            // The cursor may be at the end now, so no further name may be tried in this turn.
            break;
        }
        if (!taken) return usage_error(kStationUsage, "station: unknown argument " + std::string(args.peek()));
    }
    // With no arguments changes is empty, which run_station takes as the request to show the file.
    return run_station(changes);
}

int dxcc_command(Args args) {
    award::Options options;
    StationOptions station;
    while (!args.done()) {
        if (const auto done = help_or_version(args.peek(), kDxccUsage)) return *done;
        std::string by, degrees, word;
        // Has to be noted before option_value moves the cursor, since afterwards peek() would give
        // the next argument or read past the end. The prefix is enough to cover both --lat 45 and
        // --lat=45, because the flag is used only once --lat or --lon has matched.
        const bool lat = args.peek().starts_with("--lat");
        if (args.option_value("--log", options.log_path) || args.option_value("--output", options.output) ||
            args.option_value("--cty", options.cty)) {
        } else if (args.option_value("--locator", word)) {
            station.locator = word;  // checked where the map needs it
        } else if (args.option_value("--call", word)) {
            // Checked at once, while --locator above is passed on as typed.
            if (const std::string why = check_station_setting("call", word); !why.empty())
                return usage_error(kDxccUsage, "dxcc: " + why);
            station.call = word;
        } else if (args.option_value("--confirmed-by", word)) {
            std::string why;
            options.confirmed_by = award::confirming_kinds(word, why);
            if (!options.confirmed_by) return usage_error(kDxccUsage, "dxcc: " + why);
        } else if (args.option_value("--needed", word)) {
            // Empty when the word is none of the accepted kinds, which the message then lists.
            options.needed = award::needed_of(word);
            if (!options.needed)
                return usage_error(kDxccUsage,
                                   "dxcc: --needed takes entity, a band (20m) or CW, PH or DG, not " + word);
        } else if (args.option_value("--by", by)) {
            if (by == "band")
                options.by = award::By::Band;
            else if (by == "mode")
                options.by = award::By::Mode;
            else if (by == "both")
                options.by = award::By::Both;
            else
                return usage_error(kDxccUsage, "dxcc: --by is band, mode or both, not " + by);
        } else if (args.option_value("--lat", degrees) || args.option_value("--lon", degrees)) {
            char* end = nullptr;
            const double value = std::strtod(degrees.c_str(), &end);
            // The whole text must be a number: end stops at the first character strtod could not
            // use. Empty text needs its own test, as end then also points at the closing zero. The
            // comparison is negated so that "nan", which strtod accepts, fails it too. 91 is
            // refused as a latitude (limit 90) and accepted as a longitude (limit 180).
            if (degrees.empty() || *end != '\0' || !(std::abs(value) <= (lat ? 90 : 180)))
                return usage_error(kDxccUsage,
                                   "dxcc: " + std::string(lat ? "--lat" : "--lon") + " takes degrees, not " + degrees);
            (lat ? options.lat : options.lon) = value;
        } else {
            return usage_error(kDxccUsage, "dxcc: unknown argument " + std::string(args.peek()));
        }
    }
    // Compares presence, not value, so --lat 0 --lon 0 is a valid position, while either one alone
    // is an error.
    if (options.lat.has_value() != options.lon.has_value())
        return usage_error(kDxccUsage, "dxcc: --lat and --lon go together");
    std::string warning;
    const Station s = station_for_run(station, warning);
    if (!warning.empty()) std::fprintf(stderr, "karven dxcc: %s\n", warning.c_str());
    // station_for_run gives code page 437; the award's options take UTF-8, so the call and the
    // locator are converted back.
    options.locator = core::cp437::to_utf8(s.locator);
    // Carries the source along with the locator, so that a later message can name the option,
    // variable or file it came from.
    options.locator_from = s.locator_from;
    options.station_call = core::cp437::to_utf8(s.call);
    records::protect_log(options.log_path);
    core::remove_temporary_files_on_signals();
    return award::run_dxcc(options);
}

int import_command(Args args) {
    adif::ImportOptions options;
    bool have_file = false;
    while (!args.done()) {
        if (const auto done = help_or_version(args.peek(), kImportUsage)) return *done;
        if (args.peek() == "--dry-run") {
            options.dry_run = true;
            args.take();
        } else if (args.option_value("--log", options.log_path)) {
        } else if (!have_file && !args.peek().starts_with("--")) {
            // The first word without -- is the ADIF file. have_file lets just one through: in
            // adif-import a.adi b.adi the second is reported as an unknown argument.
            options.adif_path = args.take();
            have_file = true;
        } else {
            return usage_error(kImportUsage, "adif-import: unknown argument " + std::string(args.peek()));
        }
    }
    if (!have_file) return usage_error(kImportUsage, "adif-import: which ADIF file?");
    records::protect_log(options.log_path);
    return run_adif_import(options);
}

int wsjtx_log_command(Args args) {
    WsjtxLogOptions options;
    std::string value;
    while (!args.done()) {
        if (const auto done = help_or_version(args.peek(), kWsjtxLogUsage)) return *done;
        if (args.option_value("--listen", value)) {
            std::string error;
            // Parsed here, so a bad address is a usage error before any listening or catching up
            // begins.
            const std::optional<wsjtx::Endpoint> at = wsjtx::parse_endpoint(value, error);
            if (!at) return usage_error(kWsjtxLogUsage, "wsjtx-log: --listen: " + error);
            options.listen = *at;
        } else if (args.option_value("--catch-up", value)) {
            options.catch_up = value;
        } else if (!args.option_value("--log", options.log_path)) {
            return usage_error(kWsjtxLogUsage, "wsjtx-log: unknown argument " + std::string(args.peek()));
        }
    }
    records::protect_log(options.log_path);
    return run_wsjtx_log(options);
}

int check_command(Args args) {
    CheckOptions options = default_check_options();
    while (!args.done()) {
        if (const auto done = help_or_version(args.peek(), kCheckUsage)) return *done;
        // Points at the entry the option replaces. The last branch below returns, so the pointer
        // is set by the time it is written through; files not named keep their defaults.
        CheckTarget* target = nullptr;
        std::string value;
        if (args.option_value("--fix-utf8", value)) {
            // option_value has already moved past the file, so anything still left stands after it
            // and is refused. This mode runs from inside the loop and never reaches run_check.
            if (!args.done()) return usage_error(kCheckUsage, "check: --fix-utf8 takes one file and nothing else");
            core::remove_temporary_files_on_signals();
            return run_fix_utf8(value);
        }
        if (args.option_value("--log", value))
            target = &options.log;
        else if (args.option_value("--phone", value))
            target = &options.phone;
        else if (args.option_value("--swl", value))
            target = &options.swl;
        else
            return usage_error(kCheckUsage, "check: unknown argument " + std::string(args.peek()));
        *target = CheckTarget{value, true};
    }
    return run_check(options);
}

int print_pdf_command(Args args) {
    printer::PrintPdfOptions options;
    bool have_input = false;
    while (!args.done()) {
        if (const auto done = help_or_version(args.peek(), kPrintPdfUsage)) return *done;
        std::string paper;
        if (args.option_value("--output", options.output)) {
            // Only an empty name given by hand can get here, as with --output=; leaving the option
            // out keeps the default name.
            if (options.output.empty()) return usage_error(kPrintPdfUsage, "print-pdf: --output needs a file");
        } else if (args.option_value("--paper", paper)) {
            if (!printer::parse_paper(paper, options.paper))
                return usage_error(kPrintPdfUsage, "print-pdf: --paper is a4 or letter, not " + paper);
        } else if (!have_input && (args.peek() == "-" || !args.peek().starts_with("-"))) {
            // A lone - is let through as standard input, while other words that begin with a dash
            // fall to the unknown argument below. A second input does too.
            options.input = args.take();
            have_input = true;
        } else {
            return usage_error(kPrintPdfUsage, "print-pdf: unknown argument " + std::string(args.peek()));
        }
    }
    // Catches print-pdf "", whose empty word does not begin with a dash and so was taken as the
    // input.
    if (options.input.empty()) return usage_error(kPrintPdfUsage, "print-pdf: the input file has no name");
    core::remove_temporary_files_on_signals();
    std::string error;
    // The PDF code is fetched as a module only when this command needs it. When it cannot be
    // loaded the command line was still right, so the status is 1 and no usage is printed.
    const auto* pdf = core::load_module<printer::PdfModule>(error);
    if (!pdf) {
        std::fprintf(stderr, "karven: print-pdf: %s\n", error.c_str());
        return 1;
    }
    return pdf->run_print_pdf(options);
}

}  // namespace

// The flush belongs to the test: printf may only fill the buffer and report success, and a full
// disk shows when the buffer is written out. Either failure gives status 1.
int print_version() { return std::printf("karven %s\n", core::version()) > 0 && std::fflush(stdout) == 0 ? 0 : 1; }

// Kept in step with kSubcommands by hand; a new entry in the table needs its line here.
const char* subcommands_help() {
    return "subcommands (karven SUBCOMMAND --help tells more of each):\n"
           "  adif-export         write the log as an ADIF file for other loggers\n"
           "  adif-import FILE    append the QSOs of an ADIF file to the log\n"
           "  check               report what is wrong in the data files\n"
           "  dxcc                the DXCC award table (or a picture) from the log\n"
           "  qsl                 mark paper QSLs, list the QSOs not confirmed, the QSLs to send\n"
           "  station             show or set the station: call, locator, name\n"
           "  wsjtx-log           store the QSOs WSJT-X, JTDX or JS8Call announce over UDP\n"
           "  print-pdf [INPUT]   turn a printer stream (prn) into PDF pages\n";
}

namespace {

// The arguments are passed by value, so a command moves a cursor of its own.
struct Subcommand {
    std::string_view name;
    int (*run)(Args args);
};
// Both is_subcommand and run_subcommand go by this table, so one entry makes a name known and
// runnable.
constexpr Subcommand kSubcommands[] = {
    {"adif-export", export_command},
    {"adif-import", import_command},
    {"check", check_command},
    {"dxcc", dxcc_command},
    {"qsl", qsl_command},
    {"station", station_command},
    {"wsjtx-log", wsjtx_log_command},
    {"print-pdf", print_pdf_command},
};

// The name must match in full and in case: dx or DXCC finds nothing. The pointer goes into the
// constant table and stays valid.
const Subcommand* find_subcommand(std::string_view name) {
    for (const Subcommand& s : kSubcommands)
        if (s.name == name) return &s;
    return nullptr;
}

}  // namespace

bool is_subcommand(std::string_view name) { return find_subcommand(name) != nullptr; }

// nullopt means that the first argument is no subcommand and nothing was run, which is different
// from a status of 0. The test of argc comes first because it guards both argv[1] and the argv + 2
// in Args; with argc 2 the argument list is simply empty.
std::optional<int> run_subcommand(int argc, char** argv) {
    if (argc < 2) return std::nullopt;
    if (const Subcommand* s = find_subcommand(argv[1])) return s->run(Args(argc, argv));
    return std::nullopt;
}

}  // namespace cli
