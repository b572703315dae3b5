#include "core/append_file.h"

#include "core/file_io.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace core {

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
// Opened without blocking, so that a FIFO with no reader fails at once
// instead of holding the program; then written as any file is.
int open_for_append(const char* path) {
    const int fd = open_file(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd >= 0) ::fcntl(fd, F_SETFL, O_APPEND);
    return fd;
}
}  // namespace

bool AppendFile::open(const char* path) {
    close();
    fd_ = open_for_append(path);
    if (fd_ >= 0) path_ = path;
    return fd_ >= 0;
}

bool AppendFile::holds_named_file() const { return fd_ >= 0 && same_file(fd_, path_.c_str()); }

bool AppendFile::follow_name() {
    if (fd_ < 0) return false;
    if (holds_named_file()) return true;
    const int fd = open_for_append(path_.c_str());
    if (fd < 0) return false;
    ::close(fd_);
    fd_ = fd;
    return true;
}

bool AppendFile::append(std::string_view bytes) { return fd_ >= 0 && follow_name() && write_synced(bytes); }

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
        if (more < 0)
            err = errno;
        else
            written += static_cast<std::size_t>(more);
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
        while (::ftruncate(fd, end - written) != 0 && errno == EINTR) {}
    }
}

void AppendFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

}  // namespace core
