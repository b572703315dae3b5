#pragma once
// The PDF side of the printer as a module (karven-pdf.so, see
// core/module.h): cairo and fontconfig, and the font and display
// libraries they bring, and libnetcdf for the map's coastlines, are loaded
// only by `karven print-pdf`, by a run whose printer target is pdf:FOLDER
// or pdf|COMMAND, and by a picture of `karven dxcc`. The ESC/P interpreter (printer/escp.h) needs none of them
// and stays in the program.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/module.h"
#include "core/clock.h"
#include "core/print_job.h"
#include "printer/pdf_renderer.h"
#include "printer/print_pdf.h"
#include "printer/wall_chart.h"

namespace printer {

struct PdfModule {
    // Raise the version whenever a member below, or a type it takes, changes.
    KARVEN_MODULE_TABLE(pdf, 6);
    // printer/print_pdf.h
    int (*run_print_pdf)(const PrintPdfOptions& options);
    // printer/pdf_sinks.h
    std::unique_ptr<core::PrintJobSink> (*make_pdf_folder_sink)(std::string folder,
                                                                std::function<core::CivilTime()> now, Paper paper);
    std::unique_ptr<core::PrintJobSink> (*make_pdf_command_sink)(std::string command, Paper paper,
                                                                 std::chrono::milliseconds time_limit);
    // printer/wall_chart.h
    bool (*draw_wall_chart)(const WallChart& chart, const std::string& path, std::string& error);
    // printer/coastlines.h
    std::string (*coastline_notice)(const std::string& folder);
};

}  // namespace printer
