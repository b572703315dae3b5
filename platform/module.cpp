#include "platform/module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>
#include <vector>

#ifndef KARVEN_MODULE_SUBDIR
#define KARVEN_MODULE_SUBDIR "lib/karven"
#endif

namespace pc::detail {

namespace {

// Beside the executable (the build folder), then where install() puts the
// modules relative to the executable's folder.
std::vector<std::filesystem::path> module_folders() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {std::filesystem::path(KARVEN_MODULE_SUBDIR)};
    const std::filesystem::path here = exe.parent_path();
    const std::filesystem::path installed(KARVEN_MODULE_SUBDIR);
    return {here, installed.is_absolute() ? installed : here / ".." / installed};
}

}  // namespace

const void* open_module(const char* file, const char* entry, std::string& error) {
    error.clear();
    for (const auto& folder : module_folders()) {
        const std::string path = (folder / file).string();
        // Kept open to the end: the module's code runs until the program ends.
        void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* said = ::dlerror();
            const std::string why = said ? said : path + ": cannot be opened";
            // A file that is there but does not load is the one meant: say
            // why that one failed, and only that.
            if (::access(path.c_str(), F_OK) == 0) {
                error = why;
                break;
            }
            error += (error.empty() ? "" : "; ") + why;
            continue;
        }
        ::dlerror();
        void* symbol = ::dlsym(handle, entry);
        if (!symbol) {
            const char* why = ::dlerror();
            error = path + ": " + (why ? why : std::string("no ") + entry);
            ::dlclose(handle);
            break;
        }
        using Entry = const void* (*)();
        const void* table = reinterpret_cast<Entry>(symbol)();
        if (table) {
            error.clear();
            return table;
        }
        error = path + ": " + entry + " gave no table";
        break;
    }
    error = std::string("cannot load ") + file + ": " + error;
    return nullptr;
}

std::string header_mismatch(const char* file, const ModuleHeader& found, const ModuleHeader& wanted) {
    const std::string head = std::string("cannot load ") + file + ": ";
    // The version is read first: it is where it was in every layout.
    if (found.version != wanted.version)
        return head + "it is interface version " + std::to_string(found.version) + ", this program needs version " +
               std::to_string(wanted.version);
    if (found.table_size != wanted.table_size)
        return head + "its table is " + std::to_string(found.table_size) + " bytes, this program's " +
               std::to_string(wanted.table_size) + "; it is from another build";
    if (!found.compiler || std::string_view(found.compiler) != wanted.compiler)
        return head + "it was built with " + (found.compiler ? found.compiler : "an unknown compiler") +
               ", this program with " + wanted.compiler + "; it is from another build";
    return {};
}

}  // namespace pc::detail
