#include "platform/printer.h"

#include <csignal>

namespace pc {

Printer::~Printer() { close(); }

bool Printer::open() {
    if (out_) return true;
    if (failed_) return false;
    if (!target_.empty() && target_[0] == '|') {
        std::signal(SIGPIPE, SIG_IGN);
        out_ = ::popen(target_.c_str() + 1, "w");
        is_pipe_ = true;
    } else {
        out_ = std::fopen(target_.c_str(), "ab");
        is_pipe_ = false;
    }
    if (!out_) {
        failed_ = true;
        std::fprintf(stderr, "karven: cannot open the printer target %s\n", target_.c_str());
        return false;
    }
    std::setvbuf(out_, nullptr, _IONBF, 0);
    return true;
}

void Printer::write(std::string_view bytes) {
    if (bytes.empty() || !open()) return;
    if (std::fwrite(bytes.data(), 1, bytes.size(), out_) != bytes.size() && !failed_) {
        failed_ = true;
        std::fprintf(stderr, "karven: cannot write to the printer target %s\n", target_.c_str());
    }
}

void Printer::close() {
    if (!out_) return;
    if (is_pipe_) ::pclose(out_);
    else std::fclose(out_);
    out_ = nullptr;
}

}  // namespace pc
