#pragma once
// The printer: one byte stream, written unchanged and in call order, to the
// printer target. A target is a path (a file, appended to, or a device such
// as a USB printer's) or "|command" (the bytes are piped to the command,
// run by /bin/sh, e.g. "|lp -o raw"). Bytes are sent as they are written;
// a target that cannot be opened or written is not the screens' concern
// (they never check a printer), but the first failure is reported once on
// standard error.

#include <cstdio>
#include <string>
#include <string_view>

namespace pc {

class Printer {
public:
    explicit Printer(std::string target = "prn") : target_(std::move(target)) {}
    ~Printer();
    Printer(const Printer&) = delete;
    Printer& operator=(const Printer&) = delete;

    void write(std::string_view bytes);
    void close();

private:
    bool open();

    std::string target_;
    std::FILE* out_ = nullptr;
    bool is_pipe_ = false;
    bool failed_ = false;
};

}  // namespace pc
