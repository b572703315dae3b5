#include "core/module.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "core/file_io.h"

#ifndef KARVEN_MODULE_SUBDIR
#define KARVEN_MODULE_SUBDIR "lib/karven"
#endif

namespace core::detail {

namespace {

// Beside the executable (the build folder), then where install() puts the
// modules relative to the executable's folder. None when the executable's
// folder cannot be known (no /proc): a module is never looked for in the
// current folder, whose files anyone may have put there.
std::vector<std::filesystem::path> module_folders() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || !exe.is_absolute()) return {};
    const std::filesystem::path here = exe.parent_path();
    const std::filesystem::path installed(KARVEN_MODULE_SUBDIR);
    return {here, installed.is_absolute() ? installed : here / ".." / installed};
}

// Reads `size` bytes at `offset`; false when the file does not hold them.
bool read_at(int fd, void* to, std::size_t size, std::uint64_t offset) {
    auto* p = static_cast<char*>(to);
    while (size > 0) {
        const ssize_t n = ::pread(fd, p, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

// Whether the module file holds all that the dynamic loader maps of it: it
// maps the loadable segments whatever the file's size, and a file cut short
// (a copy or an install on a full disk) then ends the process with SIGBUS
// when a page past its end is touched. "" when it does, else the reason.
std::string check_elf(const std::string& path) {
    const int fd = open_file(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};  // the dynamic loader says why
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::strerror(errno);
    if (!S_ISREG(st.st_mode)) return "it is not a regular file";
    const auto size = static_cast<std::uint64_t>(st.st_size);
    const std::string cut = "the file is cut short (" + std::to_string(size) + " bytes)";
    Elf64_Ehdr header{};
    if (!read_at(fd, &header, sizeof header, 0))
        return std::memcmp(&header, ELFMAG, SELFMAG) == 0 || size < SELFMAG ? cut : "it is not a shared library";
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
        return "it is not a shared library of this machine";
    auto within = [size](std::uint64_t offset, std::uint64_t count, std::uint64_t each) {
        return offset <= size && count <= (size - offset) / (each ? each : 1);
    };
    if (header.e_phentsize != sizeof(Elf64_Phdr) || !within(header.e_phoff, header.e_phnum, sizeof(Elf64_Phdr)))
        return cut;
    if (header.e_shnum > 0 && !within(header.e_shoff, header.e_shnum, header.e_shentsize)) return cut;
    for (std::uint16_t i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment{};
        if (!read_at(fd, &segment, sizeof segment, header.e_phoff + std::uint64_t{i} * sizeof segment)) return cut;
        if ((segment.p_type == PT_LOAD || segment.p_type == PT_DYNAMIC) &&
            !within(segment.p_offset, segment.p_filesz, 1))
            return cut;
    }
    return {};
}

}  // namespace

const void* open_module(const char* file, const char* entry, JoinModule& join, std::string& error) {
    error.clear();
    join = nullptr;
    const auto folders = module_folders();
    if (folders.empty())
        error = "the program's own folder cannot be known (/proc/self/exe), so no module is looked for";
    for (const auto& folder : folders) {
        const std::string path = (folder / file).string();
        if (const std::string bad = check_elf(path); !bad.empty()) {
            error = path + ": " + bad;
            break;
        }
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
            join = reinterpret_cast<JoinModule>(::dlsym(handle, (std::string(entry) + "_join").c_str()));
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

}  // namespace core::detail
