#pragma once
// Parts of the program built as separate files and opened only when they
// are needed, so that a run that does not need them loads none of the
// libraries they bring (the window and its display and sound libraries).
//
// A module is karven-NAME.so with one exported function, extern "C",
// taking nothing and returning a pointer to its table: a struct whose first
// member is `std::uint32_t version`, then the module's factory functions.
// The struct describes itself to the loader with three constants:
//
//     struct WindowModule {
//         static constexpr const char* kFile = "karven-window.so";
//         static constexpr const char* kEntry = "karven_window_module";
//         static constexpr std::uint32_t kVersion = 1;
//         std::uint32_t version;
//         ...factory functions...
//     };
//
// load_module<WindowModule>() looks for the file beside the executable,
// then in ../<libdir>/karven/ from there (where it is installed), opens it
// once and keeps it open to the end of the process. On failure it gives
// nullptr and a message naming the file and what the loader said. A file
// that does not hold all that the loader would map of it (cut short) is
// refused before it is mapped, naming the file and the reason. When the
// executable's own folder cannot be known (no /proc), no module is loaded.

#include <cstdint>
#include <string>

namespace pc {

namespace detail {
// The table the module's entry returns, or nullptr and `error`.
const void* open_module(const char* file, const char* entry, std::string& error);
std::string version_mismatch(const char* file, std::uint32_t found, std::uint32_t wanted);
}  // namespace detail

template <class Table>
const Table* load_module(std::string& error) {
    const auto* table = static_cast<const Table*>(detail::open_module(Table::kFile, Table::kEntry, error));
    if (table && table->version != Table::kVersion) {
        error = detail::version_mismatch(Table::kFile, table->version, Table::kVersion);
        return nullptr;
    }
    return table;
}

}  // namespace pc
