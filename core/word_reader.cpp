#include "core/word_reader.h"

#include "core/file_io.h"
#include "core/input_file.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/ascii.h"
#include "core/word_scan.h"

namespace core {

namespace {
using ascii::is_digit;
using ascii::is_word_space;
using ascii::kCtrlZ;

// The block buffer has this many bytes after its end, so that a window of
// 64 bytes can be loaded from any position inside the block.
constexpr std::size_t kScanSlack = 64;

// Stores the word [from, from + len) cut to the buffer, with a terminator.
void store_word(char* buf, std::size_t cap, const char* from, std::size_t len) {
    if (cap == 0) return;
    const std::size_t take = len < cap ? len : cap - 1;
    std::memcpy(buf, from, take);
    buf[take] = '\0';
}

// The first byte in [p, e) that is white space (want_space) or not, else e;
// the bytes up to 64 after e can be loaded.
template <bool want_space>
const char* scan(word_scan::SpaceMask spaces, const char* p, const char* e) {
    for (; p < e; p += 64) {
        std::uint64_t bits = spaces(p);
        if (!want_space) bits = ~bits;
        if (e - p < 64) bits &= (std::uint64_t{1} << (e - p)) - 1u;
        if (bits) return p + __builtin_ctzll(bits);
    }
    return e;
}

const char* find_space(word_scan::SpaceMask spaces, const char* p, const char* e) { return scan<true>(spaces, p, e); }
const char* find_word(word_scan::SpaceMask spaces, const char* p, const char* e) { return scan<false>(spaces, p, e); }
}  // namespace

namespace {
std::atomic<WordReader::ScanPath> g_scan_path{WordReader::ScanPath::Fastest};
}  // namespace

void WordReader::force_scan_path(ScanPath path) { g_scan_path.store(path, std::memory_order_relaxed); }

void WordReader::force_scan_part_size(std::size_t bytes) { word_scan::set_part_size(bytes); }

void WordReader::watch_scan_parts(void (*next_part)()) { word_scan::watch_parts(next_part); }

namespace {
word_scan::Isa isa_of(WordReader::ScanPath path) {
    switch (path) {
        case WordReader::ScanPath::Sse2: return word_scan::Isa::Sse2;
        case WordReader::ScanPath::Portable: return word_scan::Isa::Portable;
        case WordReader::ScanPath::Fastest:
        case WordReader::ScanPath::OneThread: break;
    }
    return word_scan::best_isa();
}
}  // namespace

word_scan::TextMask WordReader::text_mask() {
    return word_scan::text_mask(isa_of(g_scan_path.load(std::memory_order_relaxed)));
}

const char* WordReader::scan_loop() { return word_scan::isa_name(isa_of(g_scan_path.load(std::memory_order_relaxed))); }

WordReader::WordReader() = default;
WordReader::~WordReader() { close(); }

bool WordReader::open(const char* path) {
    const int fd = open_regular_file(path);
    if (fd < 0) {
        close();
        return false;
    }
    return open_descriptor(fd);
}

bool WordReader::open_descriptor(int fd) {
    close();
    fd_ = fd;
    eof_ = false;
    error_ = 0;
    pos_ = end_ = 0;
    small_fill_ = false;
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    next_offset_ = at > 0 ? static_cast<std::uint64_t>(at) : 0;
    struct stat st {};
    positioned_ = at >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    spaces_ = word_scan::space_mask(isa_of(g_scan_path.load(std::memory_order_relaxed)));
    if (!block_) block_ = std::make_unique<char[]>(kBlockSize + kScanSlack);
    // The first block now, so that a file that cannot be read at all (a
    // folder: EISDIR) fails as one that cannot be opened. An empty file
    // still leaves the end-of-file indicator clear.
    if (!fill() && error_ != 0) {
        const int err = error_;
        close();
        errno = err;
        return false;
    }
    // A mark only at the very start: a reader opened further on (the tail
    // of a log) stands at a record's first word.
    skipped_mark_ = at <= 0 && std::string_view(block_.get(), end_).starts_with(ascii::kByteOrderMark);
    if (skipped_mark_) pos_ = ascii::kByteOrderMark.size();
    return true;
}

void WordReader::close() {
    if (part_) part_->release();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool WordReader::fill() {
    if (fd_ < 0 || error_ != 0) return false;  // after an error, no more
    const std::size_t size = small_fill_ ? kFirstBlockSize : kBlockSize;
    small_fill_ = false;
    // A regular file is read at the reader's own offset, so moving the
    // reader costs no lseek.
    ssize_t n;
    do {
        n = positioned_ ? ::pread(fd_, block_.get(), size, static_cast<off_t>(next_offset_))
                        : ::read(fd_, block_.get(), size);
    } while (n < 0 && errno == EINTR);
    if (n < 0) error_ = errno;
    if (n <= 0) return false;
    pos_ = 0;
    end_ = static_cast<std::size_t>(n);
    next_offset_ += end_;
    return true;
}

void WordReader::stand_at(std::uint64_t offset) {
    const std::uint64_t block_start = next_offset_ - end_;
    if (offset >= block_start && offset <= next_offset_) {
        pos_ = static_cast<std::size_t>(offset - block_start);
        return;
    }
    pos_ = end_ = 0;
    next_offset_ = offset;
    small_fill_ = true;
}

int WordReader::get() {
    if (eof_) return EOF;
    if (pos_ == end_ && !fill()) {
        eof_ = true;
        return EOF;
    }
    return static_cast<unsigned char>(block_[pos_++]);
}

void WordReader::unget(int c) {
    if (c != EOF) --pos_;
}

void WordReader::skip_space() {
    if (pos_ < end_ && !is_word_space(static_cast<unsigned char>(block_[pos_]))) return;
    while (!eof_) {
        const char* const e = block_.get() + end_;
        const char* const p = find_word(spaces_, block_.get() + pos_, e);
        pos_ = static_cast<std::size_t>(p - block_.get());
        if (p < e) return;
        if (!fill()) eof_ = true;
    }
}

bool WordReader::read_word(char* buf, std::size_t cap) {
    skip_space();
    if (cap > 0) buf[0] = '\0';
    if (eof_) return false;
    // The word is taken block by block; what does not fit is read and dropped.
    std::size_t n = 0;
    while (!eof_) {
        const char* const start = block_.get() + pos_;
        const char* const e = block_.get() + end_;
        const char* const p = find_space(spaces_, start, e);
        const std::size_t len = static_cast<std::size_t>(p - start);
        const std::size_t room = cap > n + 1 ? cap - n - 1 : 0;
        const std::size_t take = len < room ? len : room;
        std::memcpy(buf + n, start, take);
        n += take;
        pos_ = static_cast<std::size_t>(p - block_.get());
        if (p < e) break;  // the blank after the word stays unread
        if (!fill()) eof_ = true;
    }
    if (cap > 0) buf[n] = '\0';
    return true;
}

std::size_t WordReader::read_words(std::span<const WordSlot> slots) {
    std::size_t i = 0;
    // While 64 bytes of the block lie ahead, their white space is found at
    // once as a bit mask, and from it the first and the one-past-last byte
    // of every word in them; the words are then cut out pair by pair. The
    // byte before the window counts as white space: the window starts where
    // read_word() would start.
    while (i < slots.size() && end_ - pos_ >= 64) {
        const char* const p = block_.get() + pos_;
        const std::uint64_t spaces = spaces_(p);
        const std::uint64_t space_before = spaces << 1 | 1;
        std::uint64_t starts = ~spaces & space_before;
        std::uint64_t ends = spaces & ~space_before;
        std::size_t taken = 0;  // bytes of the window read
        bool window_done = false;
        while (i < slots.size()) {
            if (!starts) {  // only white space left
                taken = 64;
                window_done = true;
                break;
            }
            const int start = __builtin_ctzll(starts);
            if (!ends) {  // the word runs past the window: read on from its start
                taken = static_cast<std::size_t>(start);
                window_done = true;
                break;
            }
            const int end = __builtin_ctzll(ends);
            const char* const word = p + start;
            const std::size_t len = static_cast<std::size_t>(end - start);
            char* const buf = slots[i].buf;
            const std::size_t cap = slots[i].cap;
            if (len <= 16 && cap > 16) {  // one 16-byte copy (the window has the bytes)
                std::memcpy(buf, word, 16);
                buf[len] = '\0';
            } else {
                store_word(buf, cap, word, len);
            }
            taken = static_cast<std::size_t>(end);
            starts &= starts - 1;
            ends &= ends - 1;
            ++i;
        }
        if (!window_done && starts) taken = static_cast<std::size_t>(__builtin_ctzll(starts));  // the next word
        pos_ += taken;
        if (taken == 0 && i < slots.size()) {
            // A word of 64 bytes or more: the long way.
            if (!read_word(slots[i].buf, slots[i].cap)) return i;
            ++i;
        }
    }
    for (; i < slots.size(); ++i)
        if (!read_word(slots[i].buf, slots[i].cap)) break;
    return i;
}

bool WordReader::skip_records(std::size_t record_words, const RecordKey& key) {
    // Only a regular file is read again at an offset; anything else is
    // read record by record.
    if (!positioned_ || eof_ || error_ != 0 || record_words == 0 || record_words > word_scan::kMaxRecordWords ||
        key.word >= record_words || key.cap > word_scan::kMaxKeyCap)
        return false;
    const ScanPath path = g_scan_path.load(std::memory_order_relaxed);
    const word_scan::Job job{record_words, key, block_.get(), kKeptRecordBytes};
    if (!part_) part_ = std::make_unique<word_scan::Part>();
    const word_scan::Result result =
        word_scan::scan(fd_, next_offset_ - end_ + pos_, job, *part_, isa_of(path), path != ScanPath::OneThread);
    if (result.copied > 0) {  // the block now holds the file from there
        pos_ = 0;
        end_ = result.copied;
        next_offset_ = result.stand + result.copied;
        small_fill_ = false;
    } else {
        stand_at(result.stand);
    }
    return result.outcome == word_scan::Outcome::Kept;
}

std::string_view WordReader::read_bytes() {
    if (eof_) return {};
    if (pos_ == end_ && !fill()) {
        eof_ = true;
        return {};
    }
    const std::string_view bytes(block_.get() + pos_, end_ - pos_);
    pos_ = end_;
    return bytes;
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
    if (c == '+' || c == '-') {
        keep(c);
        c = get();
    }
    while (is_digit(c)) {
        keep(c);
        ++digits;
        c = get();
    }
    if (c == '.') {
        keep(c);
        c = get();
        while (is_digit(c)) {
            keep(c);
            ++digits;
            c = get();
        }
    }
    if (digits > 0 && (c == 'e' || c == 'E')) {
        const int e = c;
        c = get();
        if (c == '+' || c == '-' || is_digit(c)) {
            keep(e);
            if (c == '+' || c == '-') {
                keep(c);
                c = get();
            }
            while (is_digit(c)) {
                keep(c);
                c = get();
            }
        }
    }
    unget(c);
    if (digits == 0) return Number::NotANumber;
    text[n] = '\0';
    out = std::strtof(text, nullptr);
    return Number::Read;
}

}  // namespace core
