#pragma once
// The virtual printer as a whole: a printer stream in, a PDF out, pages
// written as they end.

#include <memory>
#include <string>
#include <string_view>

#include "printer/escp.h"
#include "printer/pdf_renderer.h"

namespace printer {

// An interpreter whose pages go to a PDF document; the document is begun
// at the first page, so a stream that prints nothing writes nothing.
class PdfPrinter {
public:
    explicit PdfPrinter(Paper paper);
    // Where the next document goes (the current one must be ended first).
    void begin(PdfDocument::Write write);
    void feed(std::string_view bytes) { interpreter_.feed(bytes); }
    // Ends a page left unended by a form feed.
    void finish_page() { interpreter_.finish(); }
    // Ends the document begun; false with the reason when it failed. Its
    // page count (0: nothing printed, nothing written) in `pages`.
    bool end(int& pages, std::string& reason);

private:
    Paper paper_;
    Interpreter interpreter_;
    PdfDocument::Write write_;
    std::unique_ptr<PdfDocument> document_;
};

// `karven print-pdf`: "-" is standard input or output; an empty output
// means the input's name with ".pdf" (standard output for standard input).
struct PrintPdfOptions {
    std::string input = "prn";
    std::string output;
    Paper paper = Paper::A4;
};
// The output the options name.
inline std::string output_name(const PrintPdfOptions& options) {
    if (!options.output.empty()) return options.output;
    return options.input == "-" ? "-" : options.input + ".pdf";
}
// Messages on standard error; 0, or 1 on any failure (no output file is
// left behind then). An output that is the input is refused. The input is
// a stream (core/input_file.h); the output goes through the output gate
// (core/output_file.h): never a data file, a regular file (or a new name)
// written under a temporary name beside it and renamed into place, a
// device or a FIFO written in place, never replaced.
int run_print_pdf(const PrintPdfOptions& options);

}  // namespace printer
