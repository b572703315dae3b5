#include "printer/print_pdf.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace printer {

PdfPrinter::PdfPrinter(Paper paper)
    : paper_(paper), interpreter_(default_form_length(paper), [this](Page&& page) {
          if (!document_) document_ = std::make_unique<PdfDocument>(paper_, write_);
          document_->add_page(page);
      }) {}

void PdfPrinter::begin(PdfDocument::Write write) { write_ = std::move(write); }

bool PdfPrinter::end(int& pages, std::string& reason) {
    pages = 0;
    if (!document_) return true;
    pages = document_->pages();
    const bool ok = document_->finish(reason);
    document_.reset();
    return ok;
}

namespace {

void fail(const std::string& what) { std::fprintf(stderr, "karven: print-pdf: %s\n", what.c_str()); }

std::string errno_text() { return std::strerror(errno); }

// The output file: written under a temporary name beside it and renamed
// into place when complete, so a failed run leaves nothing behind.
class OutputFile {
public:
    explicit OutputFile(std::string path) : path_(std::move(path)) {}
    ~OutputFile() {
        if (out_) std::fclose(out_);
        if (!temp_.empty()) ::unlink(temp_.c_str());
    }
    bool open(std::string& reason) {
        if (path_ == "-") {
            out_ = stdout;
            return true;
        }
        std::string templ = path_ + ".XXXXXX";
        const int fd = ::mkstemp(templ.data());
        if (fd < 0 || !(out_ = ::fdopen(fd, "wb"))) {
            if (fd >= 0) ::close(fd);
            reason = "cannot write " + path_ + ": " + errno_text();
            return false;
        }
        ::fchmod(fd, 0644);
        temp_ = templ;
        return true;
    }
    bool write(std::string_view bytes) { return std::fwrite(bytes.data(), 1, bytes.size(), out_) == bytes.size(); }
    bool commit(std::string& reason) {
        if (out_ == stdout) {
            out_ = nullptr;
            if (std::fflush(stdout) != 0) return reason = "cannot write the standard output: " + errno_text(), false;
            return true;
        }
        const bool written = std::fflush(out_) == 0 && ::fsync(::fileno(out_)) == 0;
        const int saved = errno;
        const bool closed = std::fclose(out_) == 0;
        out_ = nullptr;
        if (!written || !closed || ::rename(temp_.c_str(), path_.c_str()) != 0) {
            if (!written) errno = saved;
            reason = "cannot write " + path_ + ": " + errno_text();
            return false;
        }
        temp_.clear();
        return true;
    }

private:
    std::string path_;
    std::string temp_;
    std::FILE* out_ = nullptr;
};

}  // namespace

int run_print_pdf(const PrintPdfOptions& options) {
    const bool from_stdin = options.input == "-";
    std::string output = options.output;
    if (output.empty()) output = from_stdin ? "-" : options.input + ".pdf";

    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(
        from_stdin ? nullptr : std::fopen(options.input.c_str(), "rb"), [](std::FILE* f) { return std::fclose(f); });
    std::FILE* in = from_stdin ? stdin : file.get();
    if (!in) {
        fail("cannot open " + options.input + ": " + errno_text());
        return 1;
    }
    const std::string input_name = from_stdin ? "the standard input" : options.input;

    OutputFile out(output);
    std::string reason;
    bool write_failed = false;
    PdfPrinter printer(options.paper);
    bool opened = false;
    printer.begin([&](std::string_view bytes) {
        if (!opened && !write_failed) {
            if (!out.open(reason)) write_failed = true;
            opened = true;
        }
        if (write_failed) return false;
        if (!out.write(bytes)) {
            reason = "cannot write " + output + ": " + errno_text();
            write_failed = true;
        }
        return !write_failed;
    });

    int pages = 0;
    bool ok = true;
    try {
        std::vector<char> buffer(1 << 16);
        for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0;)
            printer.feed(std::string_view(buffer.data(), n));
        if (std::ferror(in)) {
            fail("cannot read " + input_name + ": " + errno_text());
            return 1;
        }
        printer.finish_page();
        std::string document_reason;
        ok = printer.end(pages, document_reason);
        if (!ok && !write_failed) reason = document_reason;
    } catch (const FontError& e) {
        fail(e.what());
        return 1;
    }
    if (ok && !write_failed && pages == 0) {
        fail(input_name + " has nothing to print");
        return 1;
    }
    if (!ok || write_failed || !out.commit(reason)) {
        fail(reason);
        return 1;
    }
    return 0;
}

}  // namespace printer
