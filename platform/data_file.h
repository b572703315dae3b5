#pragma once
// The data files (log3, telefon2, freq2): plain text in the current folder.
//
// AppendFile: opened for appending, created when missing. A record goes to
// the file in one write on the append descriptor (O_APPEND), so copies of
// the program appending at once never interleave parts of records, and is
// flushed to the device (fsync) before append() reports success.
//
// WordReader: the file read as a stream of white-space-separated words, the
// way fscanf reads it, with its end-of-file indicator: eof() is set only by
// a read that meets the end of the file. Words of any length are read whole
// and stored cut to the buffer. Memory stays bounded whatever the file holds.

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace pc {

class AppendFile {
public:
    AppendFile() = default;
    ~AppendFile() { close(); }
    AppendFile(AppendFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    AppendFile& operator=(AppendFile&& other) noexcept;
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;

    // Opens (creating when missing); false when it cannot be opened.
    bool open(const char* path);
    bool is_open() const { return fd_ >= 0; }
    // The whole text in one write, then fsync. False when any of it failed.
    bool append(std::string_view bytes);
    void close();

private:
    int fd_ = -1;
};

class WordReader {
public:
    WordReader() = default;
    ~WordReader() { close(); }
    WordReader(const WordReader&) = delete;
    WordReader& operator=(const WordReader&) = delete;

    bool open(const char* path);  // false when it cannot be opened for reading
    bool is_open() const { return file_ != nullptr; }
    void close();

    bool eof() const { return eof_; }
    // " " in a scanf format: skips white space; meeting the end sets eof.
    void skip_space();
    // "%s": skips white space, then reads one word; false when the end of the
    // file came first. Stores at most cap-1 bytes and a terminator.
    bool read_word(char* buf, std::size_t cap);
    // "%f": skips white space, then reads a decimal number. Result: a number
    // was read; no number (the word stays unread); or the end of the file.
    enum class Number { Read, NotANumber, End };
    Number read_float(float& out);

private:
    int get();
    void unget(int c);

    std::FILE* file_ = nullptr;
    bool eof_ = false;
};

}  // namespace pc
