#include "cli/subcommands.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "cli/data_check.h"
#include "cli/wsjtx_log.h"
#include "adif/export.h"
#include "adif/import.h"
#include "platform/module.h"
#include "printer/pdf_module.h"

namespace adif {

namespace {

constexpr const char* kExportUsage =
    "usage: karven adif-export [--log FILE] [--output FILE]\n"
    "Writes the whole log (log3 in the current folder unless --log names\n"
    "another) as an ADIF 3.1 file, to standard output or to --output FILE.\n"
    "Records that cannot be converted in full are listed on standard error.\n";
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
    Args(int argc, char** argv) : args_(argv + 2, argv + argc) {}
    bool done() const { return at_ >= args_.size(); }
    std::string_view peek() const { return args_[at_]; }
    std::string_view take() { return args_[at_++]; }
    // "--name VALUE" or "--name=VALUE": the value, or false when missing.
    bool option_value(std::string_view name, std::string& value) {
        const std::string_view arg = peek();
        if (arg == name) {
            if (at_ + 1 >= args_.size()) return false;
            ++at_;
            value = take();
            return true;
        }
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

int usage_error(const char* usage, std::string_view what) {
    std::fprintf(stderr, "karven: %.*s\n%s", static_cast<int>(what.size()), what.data(), usage);
    return 2;
}

bool is_help(std::string_view arg) { return arg == "--help" || arg == "-h"; }

int export_command(Args args) {
    ExportOptions options;
    while (!args.done()) {
        if (is_help(args.peek())) return std::fputs(kExportUsage, stdout), 0;
        if (!args.option_value("--log", options.log_path) && !args.option_value("--output", options.output_path))
            return usage_error(kExportUsage, "adif-export: unknown argument " + std::string(args.peek()));
    }
    return run_export(options);
}

int import_command(Args args) {
    ImportOptions options;
    bool have_file = false;
    while (!args.done()) {
        if (is_help(args.peek())) return std::fputs(kImportUsage, stdout), 0;
        if (args.peek() == "--dry-run") {
            options.dry_run = true;
            args.take();
        } else if (args.option_value("--log", options.log_path)) {
        } else if (!have_file && !args.peek().starts_with("--")) {
            options.adif_path = args.take();
            have_file = true;
        } else {
            return usage_error(kImportUsage, "adif-import: unknown argument " + std::string(args.peek()));
        }
    }
    if (!have_file) return usage_error(kImportUsage, "adif-import: which ADIF file?");
    return run_import(options);
}

int wsjtx_log_command(Args args) {
    WsjtxLogOptions options;
    std::string value;
    while (!args.done()) {
        if (is_help(args.peek())) return std::fputs(kWsjtxLogUsage, stdout), 0;
        if (args.option_value("--listen", value)) {
            std::string error;
            const std::optional<wsjtx::Endpoint> at = wsjtx::parse_endpoint(value, error);
            if (!at) return usage_error(kWsjtxLogUsage, "wsjtx-log: --listen: " + error);
            options.listen = *at;
        } else if (args.option_value("--catch-up", value)) {
            options.catch_up = value;
        } else if (!args.option_value("--log", options.log_path)) {
            return usage_error(kWsjtxLogUsage, "wsjtx-log: unknown argument " + std::string(args.peek()));
        }
    }
    return run_wsjtx_log(options);
}

int check_command(Args args) {
    CheckOptions options = default_check_options();
    while (!args.done()) {
        if (is_help(args.peek())) return std::fputs(kCheckUsage, stdout), 0;
        CheckTarget* target = nullptr;
        std::string value;
        if (args.option_value("--fix-utf8", value)) {
            if (!args.done()) return usage_error(kCheckUsage, "check: --fix-utf8 takes one file and nothing else");
            return run_fix_utf8(value);
        }
        if (args.option_value("--log", value)) target = &options.log;
        else if (args.option_value("--phone", value)) target = &options.phone;
        else if (args.option_value("--swl", value)) target = &options.swl;
        else return usage_error(kCheckUsage, "check: unknown argument " + std::string(args.peek()));
        *target = CheckTarget{value, true};
    }
    return run_check(options);
}

int print_pdf_command(Args args) {
    printer::PrintPdfOptions options;
    bool have_input = false;
    while (!args.done()) {
        if (is_help(args.peek())) return std::fputs(kPrintPdfUsage, stdout), 0;
        std::string paper;
        if (args.option_value("--output", options.output)) {
            if (options.output.empty()) return usage_error(kPrintPdfUsage, "print-pdf: --output needs a file");
        } else if (args.option_value("--paper", paper)) {
            if (!printer::parse_paper(paper, options.paper))
                return usage_error(kPrintPdfUsage, "print-pdf: --paper is a4 or letter, not " + paper);
        } else if (!have_input && (args.peek() == "-" || !args.peek().starts_with("-"))) {
            options.input = args.take();
            have_input = true;
        } else {
            return usage_error(kPrintPdfUsage, "print-pdf: unknown argument " + std::string(args.peek()));
        }
    }
    if (options.input.empty()) return usage_error(kPrintPdfUsage, "print-pdf: the input file has no name");
    std::string error;
    const auto* pdf = pc::load_module<printer::PdfModule>(error);
    if (!pdf) {
        std::fprintf(stderr, "karven: print-pdf: %s\n", error.c_str());
        return 1;
    }
    return pdf->run_print_pdf(options);
}

}  // namespace

const char* subcommands_help() {
    return "subcommands (karven SUBCOMMAND --help tells more of each):\n"
           "  adif-export         write the log as an ADIF file for other loggers\n"
           "  adif-import FILE    append the QSOs of an ADIF file to the log\n"
           "  check               report what is wrong in the data files\n"
           "  wsjtx-log           store the QSOs WSJT-X, JTDX or JS8Call announce over UDP\n"
           "  print-pdf [INPUT]   turn a printer stream (prn) into PDF pages\n";
}

std::optional<int> run_subcommand(int argc, char** argv) {
    if (argc < 2) return std::nullopt;
    const std::string_view name = argv[1];
    if (name == "adif-export") return export_command(Args(argc, argv));
    if (name == "adif-import") return import_command(Args(argc, argv));
    if (name == "check") return check_command(Args(argc, argv));
    if (name == "wsjtx-log") return wsjtx_log_command(Args(argc, argv));
    if (name == "print-pdf") return print_pdf_command(Args(argc, argv));
    return std::nullopt;
}

}  // namespace adif
