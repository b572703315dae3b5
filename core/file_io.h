#pragma once
// Files opened, read, written and compared: the calls every part of the
// program makes them through, each begun again when a signal interrupts it.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace core {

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

// The kernel copies a read at full speed only where the buffer and the
// file offset agree in their last bits (on some processors a read into a
// buffer 16 bytes off takes three times as long), so the long reads go
// into buffers aligned to kReadAlign, from an offset rounded down to it.
// read_aligned: read_at of `want` bytes from `offset` into such a buffer,
// which then holds them from buf + offset % kReadAlign on (the bytes
// before are the file's, from the offset rounded down); how many of the
// wanted were read. The buffer takes want + kReadAlign bytes.
inline constexpr std::size_t kReadAlign = 64;
std::size_t read_aligned(int fd, char* buf, std::size_t want, std::uint64_t offset, int* error = nullptr);
struct FreeAligned {
    void operator()(char* p) const;
};
using AlignedBytes = std::unique_ptr<char[], FreeAligned>;
AlignedBytes aligned_bytes(std::size_t size);  // aligned to kReadAlign; throws std::bad_alloc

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

}  // namespace core
