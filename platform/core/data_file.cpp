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

#include "platform/core/ascii.h"
#include "platform/core/word_scan.h"

namespace pc {

namespace {
using ascii::is_digit;
using ascii::kCtrlZ;
using ascii::is_word_space;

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

word_scan::TextMask WordReader::text_mask() { return word_scan::text_mask(isa_of(g_scan_path.load(std::memory_order_relaxed))); }

const char* WordReader::scan_loop() { return word_scan::isa_name(isa_of(g_scan_path.load(std::memory_order_relaxed))); }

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
    skipped_mark_ = std::string_view(block_.get(), end_).starts_with(ascii::kByteOrderMark);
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

bool WordReader::skip_records(std::size_t record_words, std::size_t key_word, WordSlot key, KeyPrefix prefix,
                              bool (*keep)(void*), void* context) {
    // Only a regular file is read again at an offset; anything else is
    // read record by record.
    if (!positioned_ || eof_ || error_ != 0 || record_words == 0 || record_words > word_scan::kMaxRecordWords ||
        key_word >= record_words || key.cap > word_scan::kMaxKeyCap)
        return false;
    const ScanPath path = g_scan_path.load(std::memory_order_relaxed);
    // Only as much of the key as the key slot keeps of a word.
    const std::size_t prefix_size = std::min(prefix.bytes.size(), key.cap > 0 ? key.cap - 1 : 0);
    const word_scan::Job job{record_words,        key_word,     key.buf,        key.cap, keep, context, prefix.bytes.data(),
                             prefix_size, prefix.fold_letters, block_.get(), kFirstBlockSize};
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
