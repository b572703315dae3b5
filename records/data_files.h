#pragma once
// The program's data files (log3, telefon2, freq2 in the current folder,
// and the confirmations qsl1 and the station file stazion1 beside them) as
// one list, for the outputs that must never take the place of one: the
// printer and its fallback, print-pdf's output.

namespace records {

// The data file that `path` leads to (by its name, a symbolic link or a
// hard link, whether the data file exists yet or not: core::same_file), or
// nullptr.
const char* data_file_at(const char* path);

}  // namespace records
