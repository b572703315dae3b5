#pragma once
// The gate every input file is opened through: the data files (log3,
// telefon2, freq2 and any --log, through core::WordReader) and the streams
// (an ADIF file to import, a printer stream, a key script). The country
// file is opened the same way by dxcc/ itself, which uses no other layer.
//
// A file is opened without ever blocking on it: a FIFO with no writer or
// a terminal line is never waited for, and anything but a regular file is
// refused, with kNotRegularFile as its errno, so that a device such as
// /dev/zero is never read for ever. A folder is refused with EISDIR.
//
// A stream is what a file, a pipe or standard input ("-") gives: a FIFO is
// opened as any reader of one opens it (waiting for its writer), a device
// is taken too; only a folder is refused. Whoever reads a stream whole
// bounds it (read_bounded): it may never end.

#include <cstddef>
#include <string>

namespace core {

// The errno of a file refused for what it is: not a regular file. Above
// every value the system gives, so that it is never taken for one of them.
inline constexpr int kNotRegularFile = 0x4e52;

// What an errno says, as the messages give it: strerror, and "not a
// regular file" for kNotRegularFile.
std::string error_text(int err);

// The regular file at `path` open for reading (blocking from then on, a
// regular file never blocks): the descriptor, or -1 with errno.
int open_regular_file(const char* path);

// The stream `path` names open for reading ("-": a duplicate of standard
// input): the descriptor, or -1 with errno (EISDIR for a folder).
int open_stream(const char* path);

// The whole of `fd` into `bytes`, at most `limit` bytes: false with errno
// when a read fails, EFBIG when there is more than `limit`.
bool read_bounded(int fd, std::size_t limit, std::string& bytes);

}  // namespace core
