#pragma once
// Parts of the program built as separate files and opened only when they
// are needed, so that a run that does not need them loads none of the
// libraries they bring (the window and its display and sound libraries).
//
// A module is karven-NAME.so with two exported functions, extern "C": the
// entry, taking nothing and returning a pointer to its table, and the
// entry's _join, taking the program's state of the file core (a module
// holds a core of its own, and must keep the program's list of data
// files: core/output_file.h). The table is a struct that opens
// with KARVEN_MODULE_TABLE (its file, entry and interface version, and a
// ModuleHeader as its first member), then the module's factory functions:
//
//     struct WindowModule {
//         KARVEN_MODULE_TABLE(window, 3);  // karven-window.so, karven_window_module
//         std::unique_ptr<FrontEnd> (*make_window_front_end)(const WindowOptions&);
//         ...
//     };
//
// and the module's one source file gives both functions, the factories in
// the table's order:
//
//     KARVEN_MODULE_ENTRY(window, pc::sdl::WindowModule, &make_window_front_end, ...)
//
// Raise the version whenever a member, or a type one takes, changes. The
// loader checks more than the version, as both sides see the table: its
// size and the compiler and C++ library each side was built with must be
// the same (exceptions and virtual calls cross the boundary as inside the
// program), so a module left from another build is refused with a message,
// never called.
//
// load_module<WindowModule>() looks for the file beside the executable,
// then in ../<libdir>/karven/ from there (where it is installed), opens it
// once and keeps it open to the end of the process, and hands it the
// program's state before it gives the table. On failure it gives
// nullptr and a message naming the file and what the loader said. A file
// that does not hold all that the loader would map of it (cut short) is
// refused before it is mapped, naming the file and the reason. When the
// executable's own folder cannot be known (no /proc), no module is loaded.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace core {

#define KARVEN_MODULE_STRING2(x) #x
#define KARVEN_MODULE_STRING(x) KARVEN_MODULE_STRING2(x)
// The compiler and C++ library this side was built with.
#if defined(__GLIBCXX__)
inline constexpr const char* kModuleCompiler = __VERSION__ " libstdc++ " KARVEN_MODULE_STRING(__GLIBCXX__);
#else
inline constexpr const char* kModuleCompiler = __VERSION__;
#endif

// The first member of every table, filled in by the module as it was built.
struct ModuleHeader {
    std::uint32_t version;     // first for every layout there ever was
    std::uint32_t table_size;  // sizeof the table
    const char* compiler;      // kModuleCompiler
};

template <class Table>
constexpr ModuleHeader module_header() {
    return ModuleHeader{Table::kVersion, static_cast<std::uint32_t>(sizeof(Table)), kModuleCompiler};
}

#define KARVEN_MODULE_TABLE(name, version_number)                    \
    static constexpr const char* kFile = "karven-" #name ".so";      \
    static constexpr const char* kEntry = "karven_" #name "_module"; \
    static constexpr std::uint32_t kVersion = version_number;        \
    ::core::ModuleHeader header

// The module's entry, karven_<name>_module, returning its constant table;
// and karven_<name>_module_join, by which the loader hands the module the
// program's own state of the file core (the data files no output may take
// the place of: core/output_file.h), since the module holds a copy of the
// core of its own.
#define KARVEN_MODULE_ENTRY(name, Table, ...)                                                                         \
    static_assert(std::string_view(Table::kEntry) == "karven_" #name "_module");                                      \
    static_assert(offsetof(Table, header) == 0, "the header opens the table");                                        \
    extern "C" __attribute__((visibility("default"))) const Table* karven_##name##_module() {                         \
        static constexpr Table table{::core::module_header<Table>(), __VA_ARGS__};                                    \
        return &table;                                                                                                \
    }                                                                                                                 \
    extern "C"                                                                                                        \
        __attribute__((visibility("default"))) void karven_##name##_module_join(::core::detail::GateState& program) { \
        ::core::detail::join_gate_state(program);                                                                     \
    }

namespace detail {
struct GateState;
GateState& gate_state();
void join_gate_state(GateState& program);
using JoinModule = void (*)(GateState& program);
// The table the module's entry returns, or nullptr and `error`; `join`,
// the module's join function (nullptr in a module from another build).
const void* open_module(const char* file, const char* entry, JoinModule& join, std::string& error);
// Empty when `found` (the module's) is the header `wanted` (this side's),
// else why the module cannot be used.
std::string header_mismatch(const char* file, const ModuleHeader& found, const ModuleHeader& wanted);
}  // namespace detail

template <class Table>
const Table* load_module(std::string& error) {
    detail::JoinModule join = nullptr;
    const auto* table = static_cast<const Table*>(detail::open_module(Table::kFile, Table::kEntry, join, error));
    if (!table) return nullptr;
    error = detail::header_mismatch(Table::kFile, table->header, module_header<Table>());
    if (!error.empty()) return nullptr;
    if (!join) {
        error = std::string("cannot load ") + Table::kFile + ": it has no " + Table::kEntry +
                "_join; it is from another build";
        return nullptr;
    }
    join(detail::gate_state());
    return table;
}

}  // namespace core
