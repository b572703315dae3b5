#pragma once
// The command-line subcommands that work on the data files outside the
// full-screen program: adif-export, adif-import, check, dxcc, print-pdf,
// qsl, station and wsjtx-log.

#include <optional>
#include <string_view>

namespace cli {

// When argv[1] names a subcommand, runs it and gives its exit status;
// otherwise nullopt, and the full-screen program runs as ever.
std::optional<int> run_subcommand(int argc, char** argv);
// Whether `name` is one of them.
bool is_subcommand(std::string_view name);

// The subcommands, a line each, for karven --help.
const char* subcommands_help();

// --version, of the program and of every subcommand: "karven 1.0.0" on
// standard output; the exit status.
int print_version();

}  // namespace cli
