#include "shell/printer_target.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string_view>

#include "cards/instances.h"
#include "platform/print_sinks.h"
#include "platform/module.h"
#include "printer/pdf_module.h"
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

// What a name leads to: a file that is there, or nothing at all (no
// entry of that name, not even a link), or neither of those for sure.
struct Found {
    bool there = false, absent = false;
    struct stat st {};
};

Found look_up(const std::string& name) {
    Found f;
    if (::stat(name.c_str(), &f.st) == 0) {
        f.there = true;
    } else if (errno == ENOENT) {
        struct stat link {};
        f.absent = ::lstat(name.c_str(), &link) != 0 && errno == ENOENT;
    }
    return f;
}

bool same_file(const std::string& a, const std::string& b) {
    const Found fa = look_up(a), fb = look_up(b);
    if (fa.there && fb.there) return fa.st.st_dev == fb.st.st_dev && fa.st.st_ino == fb.st.st_ino;
    // A name that is absent leads to its folder and its own last part, a
    // path where nothing is: never a file that is there, and another name
    // only with the same last part. Only the rest needs the links followed.
    if ((fa.absent && fb.there) || (fa.there && fb.absent)) return false;
    if (fa.absent && fb.absent && fs::path(a).filename() != fs::path(b).filename()) return false;
    const auto ra = resolved(a), rb = resolved(b);
    return ra && rb && *ra == *rb;
}

constexpr std::string_view kPdfFolder = "pdf:";
constexpr std::string_view kPdfCommand = "pdf|";

// The data file `path` leads to, or nullptr.
const char* data_file_at(const std::string& path) {
    for (const char* data_file : {station_log::kLogFile, cards::kPhoneBook.data_file, cards::kSwlLog.data_file})
        if (same_file(path, data_file)) return data_file;
    return nullptr;
}

// The PDF renderer, opened only for a PDF target. Without it the target is
// refused at the start, like any other that cannot be printed to: the jobs
// the user asked for as PDF pages would otherwise end up somewhere else.
const printer::PdfModule* pdf_module(const std::string& target, std::string& error) {
    const auto* module = pc::load_module<printer::PdfModule>(error);
    if (!module) error = "the printer target " + target + " needs the PDF renderer: " + error;
    return module;
}

}  // namespace

std::shared_ptr<pc::PrintJobSink> make_print_job_sink(const std::string& target, std::function<pc::CivilTime()> now,
                                                      std::string& error) {
    if (target.starts_with('|')) return std::make_shared<pc::CommandJobSink>(target.substr(1));
    if (target.starts_with(kPdfCommand)) {
        const std::string command = target.substr(kPdfCommand.size());
        if (command.empty()) {
            error = "the printer target " + target + " names no command";
            return nullptr;
        }
        const auto* module = pdf_module(target, error);
        return module ? module->make_pdf_command_sink(command, printer::Paper::A4, pc::kPrintTimeout) : nullptr;
    }
    const bool pdf = target.starts_with(kPdfFolder);
    const std::string path = pdf ? target.substr(kPdfFolder.size()) : target;
    if (path.empty()) {
        error = "the printer target " + target + " names no folder";
        return nullptr;
    }
    if (const char* data_file = data_file_at(path)) {
        error = "the printer target " + target + " is the data file " + data_file +
                (pdf ? "; a folder of PDF pages cannot take its place" : "; printing would put control bytes into it");
        return nullptr;
    }
    if (pdf) {
        const auto* module = pdf_module(target, error);
        return module ? module->make_pdf_folder_sink(path, std::move(now), printer::Paper::A4) : nullptr;
    }
    return std::make_shared<pc::PathJobSink>(path);
}

}  // namespace shell
