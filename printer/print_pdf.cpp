#include "printer/print_pdf.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "core/file_io.h"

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

// The temporary file of the run, removed when a signal ends the run
// (SIGTERM, SIGINT, SIGHUP) as when it fails.
char g_temp_path[4096];
volatile std::sig_atomic_t g_temp_set = 0;

extern "C" void remove_temp_and_end(int sig) {
    if (g_temp_set) ::unlink(g_temp_path);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Signals held off while the temporary file's name changes hands.
class HeldSignals {
public:
    HeldSignals() {
        sigset_t set;
        sigemptyset(&set);
        for (const int sig : kEndingSignals) sigaddset(&set, sig);
        ::sigprocmask(SIG_BLOCK, &set, &old_);
    }
    ~HeldSignals() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }

private:
    sigset_t old_;
};

// The output file: written under a temporary name beside it and renamed
// into place when complete, so a failed run leaves nothing behind.
class OutputFile {
public:
    explicit OutputFile(std::string path) : path_(std::move(path)) {}
    ~OutputFile() {
        if (out_) std::fclose(out_);
        if (!temp_.empty()) ::unlink(temp_.c_str());
        forget_temp();
    }
    bool open(std::string& reason) {
        if (path_ == "-") {
            out_ = stdout;
            return true;
        }
        // A device or a FIFO (a printer, /dev/null) takes the bytes itself:
        // renaming over it would put a plain file in its place.
        struct stat st {};
        if (::stat(path_.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
            // Opened without waiting for a FIFO's reader (none: ENXIO), then
            // written as a blocking file.
            const int fd = core::open_file(path_.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0 || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 ||
                !(out_ = ::fdopen(fd, "wb"))) {
                reason = "cannot write " + path_ + ": " + (errno == ENXIO ? "nothing is reading it" : errno_text());
                if (fd >= 0) ::close(fd);
                return false;
            }
            in_place_ = true;
            return true;
        }
        std::string templ = path_ + ".XXXXXX";
        HeldSignals held;
        const int fd = ::mkostemp(templ.data(), O_CLOEXEC);
        if (fd < 0 || !(out_ = ::fdopen(fd, "wb"))) {
            if (fd >= 0) ::close(fd);
            reason = "cannot write " + path_ + ": " + errno_text();
            return false;
        }
        ::fchmod(fd, 0644);
        temp_ = templ;
        if (temp_.size() < sizeof g_temp_path) {
            std::memcpy(g_temp_path, temp_.c_str(), temp_.size() + 1);
            g_temp_set = 1;
            for (const int sig : kEndingSignals) {
                struct sigaction action {};
                action.sa_handler = remove_temp_and_end;
                sigemptyset(&action.sa_mask);
                // Kept as it is when the signal is ignored (nohup).
                struct sigaction old {};
                if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler != SIG_IGN)
                    ::sigaction(sig, &action, nullptr);
            }
        }
        return true;
    }
    bool write(std::string_view bytes) { return std::fwrite(bytes.data(), 1, bytes.size(), out_) == bytes.size(); }
    bool commit(std::string& reason) {
        if (out_ == stdout) {
            out_ = nullptr;
            if (std::fflush(stdout) != 0) return reason = "cannot write the standard output: " + errno_text(), false;
            return true;
        }
        // A device or a FIFO may not sync (EINVAL): what counts is that it
        // took the bytes.
        const bool written = std::fflush(out_) == 0 && (::fsync(::fileno(out_)) == 0 || (in_place_ && errno == EINVAL));
        const int saved = errno;
        const bool closed = std::fclose(out_) == 0;
        out_ = nullptr;
        HeldSignals held;
        if (!written || !closed || (!in_place_ && ::rename(temp_.c_str(), path_.c_str()) != 0)) {
            if (!written) errno = saved;
            reason = "cannot write " + path_ + ": " + errno_text();
            return false;
        }
        temp_.clear();
        forget_temp();
        return true;
    }

private:
    static void forget_temp() {
        HeldSignals held;
        g_temp_set = 0;
    }

    std::string path_;
    std::string temp_;
    std::FILE* out_ = nullptr;
    bool in_place_ = false;
};

}  // namespace

int run_print_pdf(const PrintPdfOptions& options) {
    const bool from_stdin = options.input == "-";
    const std::string output = output_name(options);
    if (!from_stdin && output != "-" && core::same_file(options.input.c_str(), output.c_str())) {
        fail(output + " is the input itself; it is never written over");
        return 1;
    }

    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(from_stdin ? nullptr : std::fopen(options.input.c_str(), "rb"),
                                                         [](std::FILE* f) { return std::fclose(f); });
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
