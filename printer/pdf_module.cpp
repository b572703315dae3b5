/*
 * Passes the module entry macro PdfModule and its five functions, in the table's order.
 */
#include "printer/pdf_module.h"

#include "printer/coastlines.h"
#include "printer/pdf_sinks.h"

KARVEN_MODULE_ENTRY(pdf, printer::PdfModule, &printer::run_print_pdf, &printer::make_pdf_folder_sink,
                    &printer::make_pdf_command_sink, &printer::draw_wall_chart, &printer::coastline_notice)
