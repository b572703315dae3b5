#include "shell/printer_target.h"

#include <sys/stat.h>

#include <filesystem>
#include <optional>

#include "cards/instances.h"
#include "platform/print_sinks.h"
#include "records/qso_record.h"

namespace shell {

namespace {

namespace fs = std::filesystem;

// The absolute path a name leads to, every symbolic link followed, the
// last one too when what it names does not exist (yet).
std::optional<fs::path> resolved(fs::path p) {
    std::error_code ec;
    for (int hops = 0; hops < 40; ++hops) {
        if (const fs::path real = fs::canonical(p, ec); !ec) return real;
        if (!fs::is_symlink(fs::symlink_status(p, ec))) {
            const fs::path folder = fs::canonical(fs::absolute(p, ec).parent_path(), ec);
            if (ec) return std::nullopt;
            return folder / p.filename();
        }
        const fs::path to = fs::read_symlink(p, ec);
        if (ec) return std::nullopt;
        p = to.is_absolute() ? to : fs::absolute(p, ec).parent_path() / to;
    }
    return std::nullopt;  // a loop of links
}

bool same_file(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    const auto ra = resolved(a), rb = resolved(b);
    return ra && rb && *ra == *rb;
}

}  // namespace

std::shared_ptr<pc::PrintJobSink> make_print_job_sink(const std::string& target, std::string& error) {
    if (!target.empty() && target[0] == '|') return std::make_shared<pc::CommandJobSink>(target.substr(1));
    for (const char* data_file : {station_log::kLogFile, cards::kPhoneBook.data_file, cards::kSwlLog.data_file}) {
        if (same_file(target, data_file)) {
            error = "the printer target " + target + " is the data file " + data_file +
                    "; printing would put control bytes into it";
            return nullptr;
        }
    }
    return std::make_shared<pc::PathJobSink>(target);
}

}  // namespace shell
