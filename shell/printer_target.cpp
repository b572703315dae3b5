/*
 * Chooses the sink for print jobs from the text of the printer target, and the file name for jobs
 * the printer cannot take. The two command forms are recognised first; what remains is a path,
 * plain or after "pdf:", and must not lead to a data file. Data files are looked for in the
 * current folder, so the --data folder has to be entered before either function is called.
 */
#include "shell/printer_target.h"

#include <sys/stat.h>

#include <cerrno>
#include <string_view>

#include "core/module.h"
#include "core/output_file.h"
#include "core/print_sinks.h"
#include "platform/printer.h"
#include "printer/pdf_module.h"

namespace shell {

namespace {

// Matched exactly, including case: a target of just "pdf" has neither prefix and is an ordinary
// path.
constexpr std::string_view kPdfFolder = "pdf:";
constexpr std::string_view kPdfCommand = "pdf|";

// The PDF renderer, opened only for a PDF target. Without it the target is
// refused at the start, like any other that cannot be printed to: the jobs
// the user asked for as PDF pages would otherwise end up somewhere else.
const printer::PdfModule* pdf_module(const std::string& target, std::string& error) {
    const auto* module = core::load_module<printer::PdfModule>(error);
    // load_module has left its reason in `error`, which is read here before the longer message
    // replaces it.
    if (!module) error = "the printer target " + target + " needs the PDF renderer: " + error;
    return module;
}

}  // namespace

std::shared_ptr<core::PrintJobSink> make_print_job_sink(const std::string& target, std::function<core::CivilTime()> now,
                                                        std::string& error) {
    if (target.starts_with('|')) {
        // A blank command takes every job and prints none of them.
        if (target.find_first_not_of(" \t", 1) == std::string::npos) {
            error = "the printer target " + target + " names no command";
            return nullptr;
        }
        return std::make_shared<core::CommandJobSink>(target.substr(1));
    }
    if (target.starts_with(kPdfCommand)) {
        const std::string command = target.substr(kPdfCommand.size());
        if (command.empty()) {
            error = "the printer target " + target + " names no command";
            return nullptr;
        }
        const auto* module = pdf_module(target, error);
        // With no module, pdf_module has already put the reason in `error`.
        return module ? module->make_pdf_command_sink(command, printer::Paper::A4, core::kPrintTimeout) : nullptr;
    }
    const bool pdf = target.starts_with(kPdfFolder);
    const std::string path = pdf ? target.substr(kPdfFolder.size()) : target;
    if (path.empty()) {
        error = "the printer target " + target + " names no folder";
        return nullptr;
    }
    // Done before the PDF module is opened, so a refused folder costs no loading.
    if (const auto data_file = core::data_file_at(path.c_str())) {
        error = "the printer target " + target + " is the data file " + *data_file +
                (pdf ? "; a folder of PDF pages cannot take its place" : "; printing would put control bytes into it");
        return nullptr;
    }
    if (pdf) {
        const auto* module = pdf_module(target, error);
        // Only this sink takes the clock, which it needs for its file names.
        return module ? module->make_pdf_folder_sink(path, std::move(now), printer::Paper::A4) : nullptr;
    }
    return std::make_shared<core::PathJobSink>(path);
}

std::string printer_fallback(std::string& notice) {
    notice.clear();
    const auto data_file = core::data_file_at(pc::kPrinterFallback);
    if (!data_file) return pc::kPrinterFallback;
    for (int n = 1;; ++n) {
        const std::string name = std::string(pc::kPrinterFallback) + "." + std::to_string(n);
        struct stat st {};
        // lstat does not follow links, so a dangling link counts as taken, and so does a name that
        // fails with something other than ENOENT. The last test refuses a free name that is itself
        // a data file's. If prn links to log3 and prn.1 exists, the result is prn.2.
        if (::lstat(name.c_str(), &st) != 0 && errno == ENOENT && !core::data_file_at(name.c_str())) {
            notice = std::string(pc::kPrinterFallback) + " is the data file " + *data_file +
                     "; jobs the printer cannot take are kept in " + name;
            return name;
        }
    }
}

}  // namespace shell
