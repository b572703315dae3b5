#include "platform/data_file.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace pc {

namespace {
bool is_space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
}  // namespace

AppendFile& AppendFile::operator=(AppendFile&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

bool AppendFile::open(const char* path) {
    close();
    do {
        fd_ = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    } while (fd_ < 0 && errno == EINTR);
    return fd_ >= 0;
}

bool AppendFile::append(std::string_view bytes) {
    if (fd_ < 0) return false;
    // One write() for the whole record: with O_APPEND the kernel places it
    // at the end atomically with respect to other appenders.
    ssize_t n;
    do {
        n = ::write(fd_, bytes.data(), bytes.size());
    } while (n < 0 && errno == EINTR);
    if (n < 0 || static_cast<std::size_t>(n) != bytes.size()) return false;
    return ::fsync(fd_) == 0;
}

void AppendFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool WordReader::open(const char* path) {
    close();
    file_ = std::fopen(path, "rb");
    eof_ = false;
    return file_ != nullptr;
}

void WordReader::close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

int WordReader::get() {
    if (!file_ || eof_) return EOF;
    const int c = std::getc(file_);
    if (c == EOF) eof_ = true;
    return c;
}

void WordReader::unget(int c) {
    if (c != EOF && file_) std::ungetc(c, file_);
}

void WordReader::skip_space() {
    int c;
    while ((c = get()) != EOF && is_space(c)) {
    }
    unget(c);
}

bool WordReader::read_word(char* buf, std::size_t cap) {
    skip_space();
    std::size_t n = 0;
    int c = get();
    if (c == EOF) {
        if (cap > 0) buf[0] = '\0';
        return false;
    }
    while (c != EOF && !is_space(c)) {
        if (n + 1 < cap) buf[n++] = static_cast<char>(c);
        c = get();
    }
    unget(c);
    if (cap > 0) buf[n] = '\0';
    return true;
}

WordReader::Number WordReader::read_float(float& out) {
    skip_space();
    // Collect the longest prefix that can begin a decimal number. Only one
    // character can be pushed back, so a prefix that turns out not to be a
    // number is dropped; the rest of the word stays unread.
    char text[64];
    std::size_t n = 0;
    auto keep = [&](int ch) {
        if (n + 1 < sizeof text) text[n++] = static_cast<char>(ch);
    };
    int c = get();
    if (c == EOF) return Number::End;
    std::size_t digits = 0;
    if (c == '+' || c == '-') { keep(c); c = get(); }
    while (is_digit(c)) { keep(c); ++digits; c = get(); }
    if (c == '.') {
        keep(c);
        c = get();
        while (is_digit(c)) { keep(c); ++digits; c = get(); }
    }
    if (digits > 0 && (c == 'e' || c == 'E')) {
        const int e = c;
        c = get();
        if (c == '+' || c == '-' || is_digit(c)) {
            keep(e);
            if (c == '+' || c == '-') { keep(c); c = get(); }
            while (is_digit(c)) { keep(c); c = get(); }
        }
    }
    unget(c);
    if (digits == 0) return Number::NotANumber;
    text[n] = '\0';
    out = std::strtof(text, nullptr);
    return Number::Read;
}

}  // namespace pc
