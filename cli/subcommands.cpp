#include "cli/subcommands.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "cli/data_check.h"
#include "adif/export.h"
#include "adif/import.h"

namespace adif {

namespace {

constexpr const char* kUsage =
    "usage: karven adif-export [--log FILE] [--output FILE]\n"
    "       karven adif-import FILE [--log FILE] [--dry-run]\n"
    "       karven check [--log FILE] [--phone FILE] [--swl FILE]\n"
    "       karven check --fix-utf8 FILE\n"
    "The log is log3, the phone book telefon2 and the SWL log freq2 in the\n"
    "current folder unless named; adif-export writes to standard output\n"
    "unless --output is given.\n";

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

int usage_error(std::string_view what) {
    std::fprintf(stderr, "karven: %.*s\n%s", static_cast<int>(what.size()), what.data(), kUsage);
    return 2;
}

bool is_help(std::string_view arg) { return arg == "--help" || arg == "-h"; }

int export_command(Args args) {
    ExportOptions options;
    while (!args.done()) {
        if (is_help(args.peek())) return std::fputs(kUsage, stdout), 0;
        if (!args.option_value("--log", options.log_path) && !args.option_value("--output", options.output_path))
            return usage_error("adif-export: unknown argument " + std::string(args.peek()));
    }
    return run_export(options);
}

int import_command(Args args) {
    ImportOptions options;
    bool have_file = false;
    while (!args.done()) {
        if (is_help(args.peek())) return std::fputs(kUsage, stdout), 0;
        if (args.peek() == "--dry-run") {
            options.dry_run = true;
            args.take();
        } else if (args.option_value("--log", options.log_path)) {
        } else if (!have_file && !args.peek().starts_with("--")) {
            options.adif_path = args.take();
            have_file = true;
        } else {
            return usage_error("adif-import: unknown argument " + std::string(args.peek()));
        }
    }
    if (!have_file) return usage_error("adif-import: which ADIF file?");
    return run_import(options);
}

int check_command(Args args) {
    CheckOptions options = default_check_options();
    while (!args.done()) {
        if (is_help(args.peek())) return std::fputs(kUsage, stdout), 0;
        CheckTarget* target = nullptr;
        std::string value;
        if (args.option_value("--fix-utf8", value)) {
            if (!args.done()) return usage_error("check: --fix-utf8 takes one file and nothing else");
            return run_fix_utf8(value);
        }
        if (args.option_value("--log", value)) target = &options.log;
        else if (args.option_value("--phone", value)) target = &options.phone;
        else if (args.option_value("--swl", value)) target = &options.swl;
        else return usage_error("check: unknown argument " + std::string(args.peek()));
        *target = CheckTarget{value, true};
    }
    return run_check(options);
}

}  // namespace

std::optional<int> run_subcommand(int argc, char** argv) {
    if (argc < 2) return std::nullopt;
    const std::string_view name = argv[1];
    if (name == "adif-export") return export_command(Args(argc, argv));
    if (name == "adif-import") return import_command(Args(argc, argv));
    if (name == "check") return check_command(Args(argc, argv));
    return std::nullopt;
}

}  // namespace adif
