/*
 * Turns a printer stream into a PDF. Bytes fed in come back from the interpreter as pages, each
 * drawn at once into a document that passes its own bytes on to the output. The order is begin,
 * feed for each block read, finish_page, end, and last the output's commit.
 */
#include "printer/print_pdf.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/file_io.h"
#include "core/input_file.h"
#include "core/output_file.h"

namespace printer {

// The page callback keeps this object's address, so a PdfPrinter must stay where it was built.
PdfPrinter::PdfPrinter(Paper paper)
    : paper_(paper), interpreter_(default_form_length(paper), [this](Page&& page) {
          // Missing fonts show up here, at the first page, so FontError comes out of feed() or
          // finish_page() and not out of begin().
          if (!document_) document_ = std::make_unique<PdfDocument>(paper_, write_);
          document_->add_page(page);
      }) {}

void PdfPrinter::begin(PdfDocument::Write write) { write_ = std::move(write); }

bool PdfPrinter::end(int& pages, std::string& reason) {
    pages = 0;
    // No page came, which is no failure here: the caller sees 0 pages and decides.
    if (!document_) return true;
    pages = document_->pages();
    const bool ok = document_->finish(reason);
    // With the document gone, the next page starts a new one.
    document_.reset();
    return ok;
}

namespace {

void fail(const std::string& what) { std::fprintf(stderr, "karven: print-pdf: %s\n", what.c_str()); }

std::string errno_text(int err = errno) { return core::error_text(err); }

}  // namespace

int run_print_pdf(const PrintPdfOptions& options) {
    const bool from_stdin = options.input == "-";
    const std::string output = output_name(options);
    if (!from_stdin && output != "-" && core::same_file(options.input.c_str(), output.c_str())) {
        fail(output + " is the input itself; it is never written over");
        return 1;
    }

    const int in = core::open_stream(options.input.c_str());
    if (in < 0) {
        fail("cannot open " + options.input + ": " + errno_text());
        return 1;
    }
    struct CloseOnReturn {
        int fd;
        ~CloseOnReturn() { ::close(fd); }
    } input{in};
    const std::string input_name = from_stdin ? "the standard input" : options.input;

    // Written under a temporary name beside it and renamed into place when
    // complete, so a failed run leaves nothing behind; a device or a FIFO
    // in place.
    core::OutputFile out;
    std::string reason;
    if (!out.open(output, reason)) {
        fail(reason);
        return 1;
    }
    PdfPrinter printer(options.paper);
    printer.begin([&](std::string_view bytes) { return out.write(bytes); });

    int pages = 0;
    bool ok = true;
    try {
        std::vector<char> buffer(1 << 16);
        for (;;) {
            const ssize_t n = ::read(in, buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                fail("cannot read " + input_name + ": " + errno_text());
                return 1;
            }
            if (n == 0) break;
            printer.feed(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
        }
        // Must come before end(): a last page without a form feed would otherwise miss the
        // document and its count.
        printer.finish_page();
        ok = printer.end(pages, reason);
    } catch (const FontError& e) {
        fail(e.what());
        return 1;
    }
    // A write that failed is the reason, whatever the document said of it
    // (commit() gives it); an output that prints nothing is never made.
    if (out.flush() == 0 && ok && pages == 0) {
        fail(input_name + " has nothing to print");
        return 1;
    }
    // If the output is sound but the document failed, end()'s reason stands and commit() is
    // skipped; after a failed write, commit() runs and replaces the reason.
    if ((out.flush() == 0 && !ok) || !out.commit(reason)) {
        fail(reason);
        return 1;
    }
    return 0;
}

}  // namespace printer
