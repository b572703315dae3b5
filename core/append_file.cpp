#include "core/append_file.h"

#include "core/file_io.h"
#include "core/input_file.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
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
// instead of holding the program; then written as any file is. Such a
// FIFO is said for what it is (core::kNotRegularFile), not as ENXIO's "No
// such device or address".
int open_for_append(const char* path) {
    const int fd = open_file(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd >= 0) {
        ::fcntl(fd, F_SETFL, O_APPEND);
    } else if (struct stat st{}; errno == ENXIO && ::stat(path, &st) == 0 && S_ISFIFO(st.st_mode)) {
        errno = kNotRegularFile;
    }
    return fd;
}

// The file a name leads to, its links followed (a rename over a link would
// put a file in the link's place): the name itself when it leads nowhere.
std::string final_name(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char real[PATH_MAX];
    return ::realpath(path.c_str(), real) ? std::string(real) : path;
}

}  // namespace

bool replace_data_file(const std::string& path, std::string_view contents, mode_t mode) {
    const std::string target = final_name(path);
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + (slash == 0));
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string part = (slash == std::string::npos ? "" : target.substr(0, slash + 1)) + "." + base + ".XXXXXX";
    const int fd = ::mkostemp(part.data(), O_CLOEXEC);
    if (fd < 0) return false;
    int error = write_all(fd, contents);
    if (error == 0 && (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0)) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && ::rename(part.c_str(), target.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(part.c_str());
        errno = error;
        return false;
    }
    // The rename itself on the disk.
    if (const int dir = open_file(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

int open_data_file(const char* path, bool create) {
    return open_file(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (create ? O_CREAT : 0), 0666);
}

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
