#pragma once
// Reading the data files (log3, telefon2, freq2) word by word.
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

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace core {

namespace word_scan {
struct Part;
struct TextMasks;
using SpaceMask = std::uint64_t (*)(const char* p);
using TextMask = TextMasks (*)(const char* p);
}  // namespace word_scan

// The records skip_records() looks for: those whose key word (the
// `word`-th of a record, from 0), as read_word(buf, cap) stores it (cut to
// cap - 1 bytes, and to its first NUL byte as a C string), begins with
// `bytes`, or with whole_word is `bytes`; a-z and A-Z match either case
// when fold_letters is set, every other byte only itself. A key longer than
// the slot keeps, or holding white space or a NUL byte, matches no word.
// The rule of the searches (records/key_rule.h) tells the pass this.
struct RecordKey {
    std::size_t word = 0;
    std::size_t cap = 0;
    std::string_view bytes;
    bool fold_letters = false;
    bool whole_word = false;
};

class WordReader {
public:
    WordReader();
    ~WordReader();
    WordReader(const WordReader&) = delete;
    WordReader& operator=(const WordReader&) = delete;

    // False when it cannot be opened for reading, or its first block cannot
    // be read (a folder, a device error): errno says why. Opened through
    // the input gate (core/input_file.h): never waited on, and anything but
    // a regular file refused (core::kNotRegularFile), so that a FIFO never
    // holds the program and a device never feeds it for ever.
    bool open(const char* path);
    // The same for an open descriptor, which the reader then owns, read
    // from its offset now (a byte order mark is passed over at offset 0).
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
    // For a reader standing between records of `record_words` words each:
    // passes over the records whose key word `key` does not match (see
    // RecordKey). True when it stops at one that matches: the reader then
    // stands before that record, to be read as if nothing had been passed
    // over. False when it cannot tell: the reader then stands before a
    // record to be read the plain way: on a regular file the last record of
    // the file as the pass's reads met its end, whole or damaged; on
    // anything else (a pipe, a device) right where it stood, as it does for
    // records of more than 64 words or a key slot of more than 2048 bytes.
    // Never sets eof() or failed(): the end and errors are met only by the
    // plain reads.
    bool skip_records(std::size_t record_words, const RecordKey& key);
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
    // files have many. And what is called on the reader's thread each time
    // a pass goes on to the next part of the file, read or counted by a
    // helper (nullptr: nothing), so that a test can change the file then.
    enum class ScanPath { Fastest, Sse2, Portable, OneThread };
    static void force_scan_path(ScanPath path);
    static void force_scan_part_size(std::size_t bytes);
    static void watch_scan_parts(void (*next_part)());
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

}  // namespace core
