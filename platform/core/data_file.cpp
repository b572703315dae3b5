#include "platform/core/data_file.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/core/ascii.h"
#include "platform/core/word_scan.h"

namespace pc {

namespace {
using ascii::is_digit;
using ascii::kCtrlZ;
using ascii::is_word_space;

// The block buffer has this many bytes after its end, so that 16 bytes can
// always be loaded from any position inside the block.
constexpr std::size_t kScanSlack = 16;

#if defined(__SSE2__)
// Stores the word [from, from + len) cut to the buffer, with a terminator.
void store_word(char* buf, std::size_t cap, const char* from, std::size_t len) {
    if (cap == 0) return;
    const std::size_t take = len < cap ? len : cap - 1;
    std::memcpy(buf, from, take);
    buf[take] = '\0';
}

// One bit per byte of the 16 at p: set where the byte is white space.
unsigned space_bits(const char* p) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i blank = _mm_cmpeq_epi8(v, _mm_set1_epi8(' '));
    const __m128i from_tab = _mm_sub_epi8(v, _mm_set1_epi8('\t'));  // \t \n \v \f \r: 0..4
    const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(from_tab, _mm_set1_epi8(4)), from_tab);
    const __m128i ctrl_z = _mm_cmpeq_epi8(v, _mm_set1_epi8(kCtrlZ));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(blank, control), ctrl_z)));
}

// The first byte in [p, e) that is white space (want_space) or not, else e.
template <bool want_space>
const char* scan(const char* p, const char* e) {
    for (; p < e; p += 16) {
        unsigned bits = space_bits(p);
        if (!want_space) bits = ~bits & 0xFFFFu;
        if (e - p < 16) bits &= (1u << (e - p)) - 1u;
        if (bits) return p + __builtin_ctz(bits);
    }
    return e;
}
#else
template <bool want_space>
const char* scan(const char* p, const char* e) {
    while (p < e && is_word_space(static_cast<unsigned char>(*p)) != want_space) ++p;
    return p;
}
#endif

const char* find_space(const char* p, const char* e) { return scan<true>(p, e); }
const char* find_word(const char* p, const char* e) { return scan<false>(p, e); }
}  // namespace

AppendFile& AppendFile::operator=(AppendFile&& other) noexcept {
    if (this != &other) {
        close();
        path_ = std::move(other.path_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

namespace {
int open_for_append(const char* path) { return open_file(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666); }
}  // namespace

bool AppendFile::open(const char* path) {
    close();
    fd_ = open_for_append(path);
    if (fd_ >= 0) path_ = path;
    return fd_ >= 0;
}

bool AppendFile::follow_name() {
    struct stat named {}, held {};
    if (::stat(path_.c_str(), &named) == 0 && ::fstat(fd_, &held) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino)
        return true;
    const int fd = open_for_append(path_.c_str());
    if (fd < 0) return false;
    ::close(fd_);
    fd_ = fd;
    return true;
}

bool AppendFile::append(std::string_view bytes) {
    if (fd_ < 0 || !follow_name()) return false;
    // Another writer of the file (an import) goes first; the record then
    // follows what it appended.
    if (!lock_file(fd_, kStoreLockWait)) return false;
    const bool ok = write_synced(bytes);
    const int err = errno;
    ::flock(fd_, LOCK_UN);
    errno = err;
    return ok;
}

bool AppendFile::append_records(std::string_view records, std::span<const std::size_t> ends) {
    if (fd_ < 0 || !follow_name()) return false;
    // O_APPEND writes at the size the file has then; another copy appending
    // in between shifts the layout, which only a kill at that moment shows.
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return false;
    const std::uint64_t start = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    return write_synced(lay_out_in_pages(start, records, ends));
}

std::string lay_out_in_pages(std::uint64_t start, std::string_view records, std::span<const std::size_t> ends) {
    std::string out;
    out.reserve(records.size() + records.size() / 16 + kPageSize);
    std::uint64_t at = start;  // the file offset the next byte goes to
    std::size_t from = 0;
    for (const std::size_t end : ends) {
        if (end < from || end > records.size()) break;  // not ends in order: nothing more to lay out
        const std::size_t size = end - from;
        const std::size_t room = kPageSize - static_cast<std::size_t>(at % kPageSize);
        if (size > room && room < kPageSize) {
            out.append(room, ' ');
            at += room;
        }
        out.append(records.substr(from, size));
        at += size;
        from = end;
    }
    return out;
}

bool AppendFile::write_synced(std::string_view bytes) {
    // One write() for the whole record: with O_APPEND the kernel places it
    // at the end atomically with respect to other appenders.
    auto write_once = [this](std::string_view part) {
        ssize_t n;
        do {
            n = ::write(fd_, part.data(), part.size());
        } while (n < 0 && errno == EINTR);
        return n;
    };
    const ssize_t n = write_once(bytes);
    std::size_t written = n > 0 ? static_cast<std::size_t>(n) : 0;
    int err = n < 0 ? errno : 0;
    if (n >= 0 && written < bytes.size()) {
        // A short write gives no reason (errno is stale): writing the rest
        // does, a full device or the file-size limit.
        const ssize_t more = write_once(bytes.substr(written));
        if (more < 0) err = errno;
        else written += static_cast<std::size_t>(more);
        if (written < bytes.size() && err == 0) err = ENOSPC;
    }
    if (written == bytes.size()) {
        if (::fsync(fd_) == 0) return true;
        err = errno;
    }
    // A failed record leaves nothing behind: a device that filled up in the
    // middle of it kept its start, which would glue it to the next record.
    if (written > 0) take_back_append(fd_, static_cast<off_t>(written));
    errno = err;  // the reason, whatever taking back left
    return false;
}

void take_back_append(int fd, off_t written) {
    // With O_APPEND the offset stands at the end of what this write added;
    // cut only when nobody has appended after it.
    const off_t end = ::lseek(fd, 0, SEEK_CUR);
    struct stat st {};
    if (end >= written && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == end) {
        while (::ftruncate(fd, end - written) != 0 && errno == EINTR) {
        }
    }
}

void AppendFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

namespace {
std::atomic<WordReader::ScanPath> g_scan_path{WordReader::ScanPath::Fastest};
}  // namespace

void WordReader::force_scan_path(ScanPath path) { g_scan_path.store(path, std::memory_order_relaxed); }

void WordReader::force_scan_part_size(std::size_t bytes) { word_scan::set_part_size(bytes); }

const char* WordReader::scan_loop() {
    return word_scan::loop_name(g_scan_path.load(std::memory_order_relaxed) == ScanPath::Sse2);
}

WordReader::WordReader() = default;
WordReader::~WordReader() { close(); }

bool WordReader::open(const char* path) {
    const int fd = open_file(path, O_RDONLY | O_CLOEXEC);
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
    mappable_ = positioned_;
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
    if (std::string_view(block_.get(), end_).starts_with(ascii::kByteOrderMark)) pos_ = ascii::kByteOrderMark.size();
    return true;
}

void WordReader::close() {
    if (mapping_) mapping_->release();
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
        const char* const p = find_word(block_.get() + pos_, e);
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
        const char* const p = find_space(start, e);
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
#if defined(__SSE2__)
    // While 64 bytes of the block lie ahead, their white space is found at
    // once as a bit mask, and from it the first and the one-past-last byte
    // of every word in them; the words are then cut out pair by pair. The
    // byte before the window counts as white space: the window starts where
    // read_word() would start.
    while (i < slots.size() && end_ - pos_ >= 64) {
        const char* const p = block_.get() + pos_;
        const std::uint64_t spaces = space_bits(p) | std::uint64_t{space_bits(p + 16)} << 16 |
                                     std::uint64_t{space_bits(p + 32)} << 32 |
                                     std::uint64_t{space_bits(p + 48)} << 48;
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
            if (len <= 16 && cap > 16) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(buf), _mm_loadu_si128(reinterpret_cast<const __m128i*>(word)));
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
#endif
    for (; i < slots.size(); ++i)
        if (!read_word(slots[i].buf, slots[i].cap)) break;
    return i;
}

bool WordReader::skip_records(std::size_t record_words, std::size_t key_word, WordSlot key, KeyPrefix prefix,
                              bool (*keep)(void*), void* context) {
    const ScanPath path = g_scan_path.load(std::memory_order_relaxed);
    if (!mappable_ || path == ScanPath::Blocks || eof_ || error_ != 0 || record_words == 0 ||
        record_words > word_scan::kMaxRecordWords || key_word >= record_words || key.cap > word_scan::kMaxKeyCap)
        return skip_in_block(record_words, key_word, key, keep, context);
    const std::uint64_t from = next_offset_ - end_ + pos_;
    if (!mapping_ || !mapping_->holds(from)) {
        struct stat st {};
        if (::fstat(fd_, &st) != 0 || st.st_size < 0 || static_cast<std::uint64_t>(st.st_size) <= next_offset_)
            return skip_in_block(record_words, key_word, key, keep, context);  // the block holds the rest
    }
    word_scan::Job job{record_words,        key_word,     key.buf,        key.cap, keep, context, {0, 0}, 0,
                       prefix.fold_letters, block_.get(), kFirstBlockSize};
    // Only as much of the prefix as the key slot keeps of a word.
    job.prefix_size = std::min({prefix.bytes.size(), std::size_t{2}, key.cap > 0 ? key.cap - 1 : 0});
    for (std::size_t i = 0; i < job.prefix_size; ++i) job.prefix[i] = static_cast<unsigned char>(prefix.bytes[i]);
    if (!mapping_) mapping_ = std::make_unique<word_scan::Mapping>();
    const word_scan::Result result =
        word_scan::scan(fd_, from, job, *mapping_, path == ScanPath::Sse2, path != ScanPath::OneThread);
    if (result.outcome == word_scan::Outcome::Unmappable) {
        mappable_ = false;
        return skip_in_block(record_words, key_word, key, keep, context);
    }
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

bool WordReader::skip_in_block(std::size_t record_words, std::size_t key_word, WordSlot key, bool (*keep)(void*),
                               void* context) {
#if defined(__SSE2__)
    // The block is looked at 64 bytes at a time as read_words() does, but
    // of each record only the key word is copied: the others are counted by
    // their first bytes. Nothing here reads on into the next block, so the
    // reader only ever moves to the start of a record.
    std::size_t record_start = pos_;
    std::size_t base = pos_;      // the window
    std::uint64_t carry = 1;      // the byte before the window is white space
    std::size_t word = 0;         // of the record, the next to start
    while (end_ - base >= 64) {
        const char* const p = block_.get() + base;
        const std::uint64_t spaces = space_bits(p) | std::uint64_t{space_bits(p + 16)} << 16 |
                                     std::uint64_t{space_bits(p + 32)} << 32 |
                                     std::uint64_t{space_bits(p + 48)} << 48;
        std::uint64_t starts = ~spaces & (spaces << 1 | carry);
        carry = spaces >> 63;
        bool moved = false;
        while (starts) {
            if (word == 0) record_start = base + static_cast<std::size_t>(__builtin_ctzll(starts));
            if (word != key_word) {  // only counted
                starts &= starts - 1;
                word = word + 1 == record_words ? 0 : word + 1;
                continue;
            }
            const int start = __builtin_ctzll(starts);
            const std::uint64_t after = spaces & (~std::uint64_t{0} << start);
            if (!after) {  // the key word runs past the window: look again from its start
                if (start == 0) {  // 64 bytes or more: the long way
                    pos_ = record_start;
                    return false;
                }
                base += static_cast<std::size_t>(start);
                carry = 1;
                moved = true;
                break;
            }
            store_word(key.buf, key.cap, p + start, static_cast<std::size_t>(__builtin_ctzll(after) - start));
            if (keep(context)) {
                pos_ = record_start;
                return true;
            }
            word = word + 1 == record_words ? 0 : word + 1;
            starts &= starts - 1;
        }
        if (!moved) base += 64;
    }
    pos_ = record_start;
#else
    (void)record_words;
    (void)key_word;
    (void)key;
    (void)keep;
    (void)context;
#endif
    return false;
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

bool read_whole_file(const char* path, std::string& bytes) {
    bytes.clear();
    const int fd = open_file(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char block[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            errno = err;
            return false;
        }
        if (n == 0) break;
        bytes.append(block, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}

int open_file(const char* path, int flags, mode_t mode) {
    int fd;
    do {
        fd = ::open(path, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

int write_all(int fd, std::string_view bytes, std::size_t* written,
              std::optional<std::chrono::steady_clock::time_point> deadline) {
    std::size_t done = 0;
    auto result = [&](int err) {
        if (written) *written = done;
        return err;
    };
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd, POLLOUT, 0};
            int r;
            do {
                int wait_ms = -1;
                if (deadline) {
                    const auto left =
                        std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now())
                            .count();
                    wait_ms = left > 0 ? static_cast<int>(std::min<long long>(left, 1 << 30)) : 0;
                }
                r = ::poll(&p, 1, wait_ms);
            } while (r < 0 && errno == EINTR);
            if (r == 0) return result(ETIMEDOUT);
            continue;  // writable, or an error the next write names
        }
        return result(n < 0 ? errno : EIO);  // no progress and no reason: none of ours to give
    }
    return result(0);
}

namespace {
bool same_inode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

namespace fs = std::filesystem;

// The absolute path a name leads to, every symbolic link followed, the
// last one too when what it names does not exist (yet).
std::optional<fs::path> resolved(fs::path p) {
    std::error_code ec;
    for (int hops = 0; hops < 40; ++hops) {
        if (const fs::path real = fs::canonical(p, ec); !ec) return real;
        if (!fs::is_symlink(fs::symlink_status(p, ec))) {
            const fs::path folder = fs::canonical(fs::absolute(p, ec).parent_path(), ec);
            if (ec) return std::nullopt;
            return folder / p.filename();
        }
        const fs::path to = fs::read_symlink(p, ec);
        if (ec) return std::nullopt;
        p = to.is_absolute() ? to : fs::absolute(p, ec).parent_path() / to;
    }
    return std::nullopt;  // a loop of links
}

// What a name leads to: a file that is there, or nothing at all (no
// entry of that name, not even a link), or neither of those for sure.
struct Found {
    bool there = false, absent = false;
    struct stat st {};
};

Found look_up(const char* name) {
    Found f;
    if (::stat(name, &f.st) == 0) {
        f.there = true;
    } else if (errno == ENOENT) {
        struct stat link {};
        f.absent = ::lstat(name, &link) != 0 && errno == ENOENT;
    }
    return f;
}
}  // namespace

bool same_file(const char* a, const char* b) {
    const Found fa = look_up(a), fb = look_up(b);
    if (fa.there && fb.there) return same_inode(fa.st, fb.st);
    // A name that is absent leads to its folder and its own last part, a
    // path where nothing is: never a file that is there, and another name
    // only with the same last part. Only the rest needs the links followed.
    if ((fa.absent && fb.there) || (fa.there && fb.absent)) return false;
    if (fa.absent && fb.absent && fs::path(a).filename() != fs::path(b).filename()) return false;
    const auto ra = resolved(a), rb = resolved(b);
    return ra && rb && *ra == *rb;
}

bool same_file(int fd, const char* path) {
    struct stat sa {}, sb {};
    return ::fstat(fd, &sa) == 0 && ::stat(path, &sb) == 0 && same_inode(sa, sb);
}

namespace {
// A file system that keeps no locks (some network ones): nobody can hold
// one, so there is nothing to wait for.
bool no_locks_here(int err) { return err == ENOLCK || err == EOPNOTSUPP || err == EINVAL; }
}  // namespace

bool lock_file(int fd, std::optional<std::chrono::milliseconds> limit, const std::function<void()>& waiting) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 || no_locks_here(errno)) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    if (waiting) waiting();
    if (!limit) {
        int r;
        while ((r = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {}
        return r == 0 || no_locks_here(errno);
    }
    // flock has no time limit of its own: tried again every few ms.
    const auto deadline = std::chrono::steady_clock::now() + *limit;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno != EWOULDBLOCK && errno != EINTR) return false;
        if (std::chrono::steady_clock::now() >= deadline) {
            errno = EWOULDBLOCK;
            return false;
        }
        ::usleep(5000);
    }
}

FileLock::~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // and the lock with it
}

FileLock::Taken FileLock::take(const char* path, bool create, std::optional<std::chrono::milliseconds> limit,
                               const std::function<void()>& waiting) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = open_file(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (create ? O_CREAT : 0), 0666);
    if (fd_ < 0) return errno == ENOENT ? Taken::Absent : Taken::Failed;
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return Taken::Failed;
    if (!S_ISREG(st.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        return Taken::NotRegular;
    }
    if (lock_file(fd_, limit, waiting)) return Taken::Yes;
    const int err = errno;
    ::close(fd_);
    fd_ = -1;
    errno = err;
    return err == EWOULDBLOCK ? Taken::Busy : Taken::Failed;
}

}  // namespace pc
