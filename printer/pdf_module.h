#pragma once
// The PDF side of the printer as a module (karven-pdf.so, see
// platform/module.h): cairo and fontconfig, and the font and display
// libraries they bring, are loaded only by `karven print-pdf`, by a run
// whose printer target is pdf:FOLDER or pdf|COMMAND, and by a picture of
// `karven dxcc`. The ESC/P interpreter (printer/escp.h) needs none of them
// and stays in the program.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/print_job.h"
#include "printer/pdf_renderer.h"
#include "printer/print_pdf.h"
#include "printer/wall_chart.h"

namespace printer {

struct PdfModule {
    static constexpr const char* kFile = "karven-pdf.so";
    static constexpr const char* kEntry = "karven_pdf_module";
    // Raised whenever a member below, or a type it takes, changes.
    static constexpr std::uint32_t kVersion = 2;

    std::uint32_t version;
    // printer/print_pdf.h
    int (*run_print_pdf)(const PrintPdfOptions& options);
    // printer/pdf_sinks.h
    std::unique_ptr<pc::PrintJobSink> (*make_pdf_folder_sink)(std::string folder,
                                                              std::function<pc::CivilTime()> now, Paper paper);
    std::unique_ptr<pc::PrintJobSink> (*make_pdf_command_sink)(std::string command, Paper paper,
                                                               std::chrono::milliseconds time_limit);
    // printer/wall_chart.h
    bool (*draw_wall_chart)(const WallChart& chart, const std::string& path, std::string& error);
};

}  // namespace printer

// The module's one exported symbol.
extern "C" const printer::PdfModule* karven_pdf_module();
