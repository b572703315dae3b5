#include "printer/pdf_module.h"

#include "printer/pdf_sinks.h"

extern "C" __attribute__((visibility("default"))) const printer::PdfModule* karven_pdf_module() {
    static constexpr printer::PdfModule table{
        printer::PdfModule::kVersion,
        &printer::run_print_pdf,
        &printer::make_pdf_folder_sink,
        &printer::make_pdf_command_sink,
        &printer::draw_wall_chart,
    };
    return &table;
}
