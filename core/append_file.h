#pragma once
// Appending to the data files (log3, telefon2, freq2): plain text in the
// current folder.
//
// AppendFile: opened for appending, created when missing. A record goes to
// the file in one write on the append descriptor (O_APPEND), so copies of
// the program appending at once never interleave parts of records, and is
// flushed to the device (fsync) before append() reports success. Before
// each record the file that has the name now is compared with the one the
// descriptor holds (device and inode); when the name was given to another
// file (an editor saving by rename, `mv backup log3`) or removed, the name
// is opened again, so the record goes to the file that has the name.
//
// AppendFile takes no lock: the file's one store (records/data_store.h)
// takes the writers' lock (core/file_lock.h) around its appends.
//
// AppendFile::append_records: many records in one write, laid out so that
// none crosses a page boundary of the file (see lay_out_in_pages), because
// a write killed in the middle (SIGKILL) is cut by the kernel at such a
// boundary and keeps the pages before it: the file then ends with whole
// records, or with some blanks after them.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace core {

class AppendFile {
public:
    AppendFile() = default;
    ~AppendFile() { close(); }
    AppendFile(AppendFile&& other) noexcept : path_(std::move(other.path_)), fd_(other.fd_) { other.fd_ = -1; }
    AppendFile& operator=(AppendFile&& other) noexcept;
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;

    // Opens (creating when missing); false when it cannot be opened. A FIFO
    // that nobody reads is not waited for: it cannot be opened (ENXIO).
    bool open(const char* path);
    bool is_open() const { return fd_ >= 0; }
    int descriptor() const { return fd_; }
    const std::string& path() const { return path_; }
    // Makes the descriptor hold the file that has the name now: when the
    // name was given to another file or removed, the name is opened again
    // (created when missing). False when it cannot be.
    bool follow_name();
    // Whether the name leads to the file the descriptor holds.
    bool holds_named_file() const;
    // The whole text in one write, then fsync. False when any of it failed;
    // what the write added is then taken back off the file.
    bool append(std::string_view bytes);
    // The records (`ends`: where each one ends in `records`, in order) laid
    // out by lay_out_in_pages for the file's size now, then as append().
    bool append_records(std::string_view records, std::span<const std::size_t> ends);
    void close();

private:
    bool write_synced(std::string_view bytes);  // append() once the name is followed
    std::string path_;
    int fd_ = -1;
};

// A data file open for reading and for its lock, never waited on (a FIFO
// with no writer opens at once): created empty when missing and `create`
// is set. The descriptor, or -1 with errno.
int open_data_file(const char* path, bool create);

// A data file the program rewrites (the station file, the confirmations),
// given `contents` in place of what it held: a new file of the same folder
// (a fresh name, made there), written, synced and given `mode`, then
// renamed over the name (the file a link at the name leads to, when it is
// one), and the folder synced. A crash leaves the old file or the new one,
// each whole. False with errno; no new file is left behind then. The
// caller holds the file's lock (records/data_store.h).
bool replace_data_file(const std::string& path, std::string_view contents, mode_t mode);

// Takes the `written` bytes that the last write on the append descriptor
// `fd` added back off the end of its file, unless more was appended since.
void take_back_append(int fd, off_t written);

// The kernel writes a large write() page by page and, when a fatal signal
// comes, stops before the next page: a cut falls on a multiple of this.
inline constexpr std::size_t kPageSize = 4096;

// The records (`ends`: where each one ends in `records`, in order, the last
// at its size) as bytes to append at file offset `start`, with no record
// crossing a page boundary: before a record that would, blanks up to the
// boundary. Readers that take the file word by word pass over them. A record
// longer than a page (none of the program's files has one) starts at a
// boundary.
std::string lay_out_in_pages(std::uint64_t start, std::string_view records, std::span<const std::size_t> ends);

}  // namespace core
