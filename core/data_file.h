#pragma once
// The data files (log3, telefon2, freq2): plain text in the current folder.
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
// append() waits for the file's lock (FileLock below) at most
// kStoreLockWait, and fails as a failed write when another writer (an
// import) holds it longer; append_records() takes no lock: its caller holds
// the file's FileLock for the whole of its run.
//
// AppendFile::append_records: many records in one write, laid out so that
// none crosses a page boundary of the file (see lay_out_in_pages), because
// a write killed in the middle (SIGKILL) is cut by the kernel at such a
// boundary and keeps the pages before it: the file then ends with whole
// records, or with some blanks after them.
//
// WordReader: the file read as a stream of white-space-separated words, the
// way fscanf reads it, with its end-of-file indicator: eof() is set only by
// a read that meets the end of the file. Words of any length are read whole
// and stored cut to the buffer. Memory stays bounded whatever the file holds.
// A read error is not the end of the file: reading stops as at the end, and
// failed() tells the two apart (errno as the failed read left it in error()).
// Files from DOS read as DOS readers take them: a Ctrl-Z (the end-of-file
// mark DOS tools leave) is white space, and a UTF-8 byte order mark at the
// very start (left by modern editors) is passed over.
//
// The words are read through a block buffer of the reader's own, looked at
// 64 bytes at a time (core/word_scan.h). A pass over records that turns
// most of them down (skip_records, the searches) reads a regular file in
// parts of its own instead, a long one with helper threads counting the
// parts ahead, each comparing the words with the whole key, so a search
// through a large log costs about what reading it costs, in about a
// megabyte of memory whatever the file's size; a file cut short by another
// program meanwhile is met at its new end, as the plain reads meet it.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace core {

namespace word_scan {
struct Part;
struct TextMasks;
using SpaceMask = std::uint64_t (*)(const char* p);
using TextMask = TextMasks (*)(const char* p);
}  // namespace word_scan

class AppendFile {
public:
    AppendFile() = default;
    ~AppendFile() { close(); }
    AppendFile(AppendFile&& other) noexcept : path_(std::move(other.path_)), fd_(other.fd_) { other.fd_ = -1; }
    AppendFile& operator=(AppendFile&& other) noexcept;
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;

    // Opens (creating when missing); false when it cannot be opened.
    bool open(const char* path);
    bool is_open() const { return fd_ >= 0; }
    // The whole text in one write, then fsync. False when any of it failed;
    // what the write added is then taken back off the file.
    bool append(std::string_view bytes);
    // The records (`ends`: where each one ends in `records`, in order) laid
    // out by lay_out_in_pages for the file's size now, then as append().
    bool append_records(std::string_view records, std::span<const std::size_t> ends);
    void close();

private:
    bool follow_name();                         // the descriptor holds the file that has the name
    bool write_synced(std::string_view bytes);  // append() once the name is followed
    std::string path_;
    int fd_ = -1;
};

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

class WordReader {
public:
    WordReader();
    ~WordReader();
    WordReader(const WordReader&) = delete;
    WordReader& operator=(const WordReader&) = delete;

    // False when it cannot be opened for reading, or its first block cannot
    // be read (a folder, a device error): errno says why.
    bool open(const char* path);
    // The same for an open descriptor, which the reader then owns.
    bool open_descriptor(int fd);
    bool is_open() const { return fd_ >= 0; }
    // A regular file (not a device, a FIFO, a pipe), read at offsets.
    bool is_regular_file() const { return fd_ >= 0 && positioned_; }
    // The descriptor it reads, for reading the file at offsets of one's
    // own (pread) beside it; -1 when closed.
    int descriptor() const { return fd_; }
    void close();

    bool eof() const { return eof_; }
    // A read failed (eof() is then set too); error() is its errno.
    bool failed() const { return error_ != 0; }
    int error() const { return error_; }
    // " " in a scanf format: skips white space; meeting the end sets eof.
    void skip_space();
    // "%s": skips white space, then reads one word; false when the end of the
    // file came first. Stores at most cap-1 bytes and a terminator.
    bool read_word(char* buf, std::size_t cap);
    // The next words, one into each slot, as read_word() one after the
    // other would read them; how many were read before the end of the file.
    struct WordSlot {
        char* buf;
        std::size_t cap;
    };
    std::size_t read_words(std::span<const WordSlot> slots);
    // What every key word that keep() accepts begins with (see skip_records):
    // these bytes, a-z and A-Z matching either case when fold_letters is set.
    // Empty: nothing is known, keep() is asked about every key word.
    struct KeyPrefix {
        std::string_view bytes;
        bool fold_letters = false;
    };
    // For a reader standing between records of `record_words` words each:
    // passes over whole records while `keep(context)` turns down their key
    // word (the key_word-th, from 0), stored in `key` as read_words() would
    // store it. keep() may be asked only about key words that begin with
    // `prefix`; every other record is passed over unasked. True when one is
    // kept: the reader then stands before that record, to be read as if
    // nothing had been passed over. False when it cannot tell: the reader
    // then stands before a record to be read the plain way: on a regular
    // file the last record of the file as the pass's reads met its end,
    // whole or damaged; on anything else (a pipe, a device) right where it
    // stood, as it does for records of more than 64 words or a key slot of
    // more than 2048 bytes. Never sets eof() or failed(): the end and errors
    // are met only by the plain reads.
    bool skip_records(std::size_t record_words, std::size_t key_word, WordSlot key, KeyPrefix prefix,
                      bool (*keep)(void*), void* context);
    // The bytes from where the reader stands to the end of its block, as
    // the file holds them (white space and all); the reader then stands
    // after them. Empty at the end of the file or after a read error (eof()
    // is then set), so a file of any size passes in blocks.
    std::string_view read_bytes();
    // The file began with a UTF-8 byte order mark, which open() passed over.
    bool skipped_byte_order_mark() const { return skipped_mark_; }
    // "%f": skips white space, then reads a decimal number. Result: a number
    // was read; no number (the word stays unread); or the end of the file.
    enum class Number { Read, NotANumber, End };
    Number read_float(float& out);

    // For the tests: which way the readers opened from now on look at their
    // bytes and skip_records() passes over records: in the windows the
    // processor runs fastest (helper threads counting parts ahead in a long
    // pass), with the SSE2 ones, with the portable ones (no vector
    // instructions), or the fastest on the calling thread alone. And the
    // size of the parts the pass reads (0: the usual one), so that small
    // files have many.
    enum class ScanPath { Fastest, Sse2, Portable, OneThread };
    static void force_scan_path(ScanPath path);
    static void force_scan_part_size(std::size_t bytes);
    // The windows the readers run now: "avx2", "sse2" or "portable".
    static const char* scan_loop();
    // Those windows for a reader of text (karven check).
    static word_scan::TextMask text_mask();

private:
    // The file is read in blocks of this size into a buffer of its own, so
    // a pass over a large log costs little more than reading it. The first
    // block after the reader moved (skip_records) is smaller, so finding
    // many records close together copies little.
    static constexpr std::size_t kBlockSize = 64 * 1024;
    static constexpr std::size_t kFirstBlockSize = 4 * 1024;
    // What a pass hands over of the file from the record it kept: the
    // record, and a few after it; the pass's own part holds the rest.
    static constexpr std::size_t kKeptRecordBytes = 1024;
    bool fill();  // the next block; false at the end of the file or an error
    int get();
    void unget(int c);                    // gives back the character get() just returned
    void stand_at(std::uint64_t offset);  // moves the reader to this file offset

    int fd_ = -1;
    bool eof_ = false;
    int error_ = 0;
    std::unique_ptr<char[]> block_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    std::uint64_t next_offset_ = 0;  // of the byte after the block in the file
    bool small_fill_ = false;
    bool skipped_mark_ = false;
    bool positioned_ = false;                // a regular file, read at next_offset_ (pread)
    word_scan::SpaceMask spaces_ = nullptr;  // the windows' white space, in the instruction set chosen
    std::unique_ptr<word_scan::Part> part_;  // what skip_records() read last
};

// The whole file into `bytes`; false, with errno, when it cannot be opened
// or a read fails (a folder, a device error), so that a file read in part
// is never taken for the whole of it.
bool read_whole_file(const char* path, std::string& bytes);

// open(2), begun again when a signal interrupts it: the descriptor, or -1
// with errno.
int open_file(const char* path, int flags, mode_t mode = 0);

// pread(2) from `offset` into `buf` until `want` bytes are there, the
// file ends or a read fails, begun again when a signal interrupts it: how
// many were read. `error`, when given: the errno of the read that failed,
// else 0.
std::size_t read_at(int fd, char* buf, std::size_t want, std::uint64_t offset, int* error = nullptr);

// Writes all of `bytes` to the descriptor, going on after short writes.
// 0, or the errno of the write that failed: the reason itself, not what a
// later call left in errno; EIO for a write that took nothing and gave no
// reason. A non-blocking descriptor is waited for (poll) until `deadline`,
// then ETIMEDOUT; without one, as long as it takes. `written`, when given:
// how much of `bytes` went out.
int write_all(int fd, std::string_view bytes, std::size_t* written = nullptr,
              std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt);

// Whether the two names lead to the same file: the same device and inode
// when both are there; when one or both are not (yet), whether the paths
// they lead to, every symbolic link followed, are the same, so that a link
// to a data file that does not exist yet is that data file. An absent name
// is never a file that is there.
bool same_file(const char* a, const char* b);
bool same_file(int fd, const char* path);

// An exclusive advisory lock (flock) on a data file, held while the object
// lives: the way the writers of one file take turns. An import holds it on
// the log from its scan for duplicates to its last record; AppendFile's
// append() takes it on its own descriptor around each record.
class FileLock {
public:
    FileLock() = default;
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    enum class Taken {
        Yes,
        Absent,      // no such file, and `create` was not asked for
        NotRegular,  // a FIFO, a device, a folder: never locked, never waited on
        Busy,        // another writer held it for all of `limit`
        Failed,      // errno says why
    };
    // Opens `path` without ever blocking on it (created, empty, when missing
    // and `create` is set) and takes the lock; when another writer holds it,
    // `waiting` is called once and the lock waited for, at most `limit`
    // (nullopt: as long as the other writer takes).
    Taken take(const char* path, bool create, std::optional<std::chrono::milliseconds> limit,
               const std::function<void()>& waiting = {});

private:
    int fd_ = -1;
};

// Takes flock(LOCK_EX) on `fd` within `limit` (nullopt: no limit); false
// with errno (EWOULDBLOCK when the limit passed). True at once on a file
// system that keeps no locks.
bool lock_file(int fd, std::optional<std::chrono::milliseconds> limit, const std::function<void()>& waiting = {});

// How long a single record's store waits for another writer of the file
// (an import) before it fails as a write that failed.
inline constexpr std::chrono::milliseconds kStoreLockWait{10000};

}  // namespace core
