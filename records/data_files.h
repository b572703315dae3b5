#pragma once
// The program's data files (log3, telefon2, freq2 in the current folder,
// and beside them the confirmations qsl1 and the station file stazion1)
// as the file core's output gate knows them (core/output_file.h): no
// output may take the place of one. The two the program rewrites are its
// store's (records/confirmations.h, records/station_file.h), never an
// output's.

#include <string>

namespace records {

// Names them to the gate; the program does so at its start, before any
// output is opened.
void protect_data_files();
// A tool's --log, and the confirmations file beside it.
void protect_log(const std::string& log_path);

// One of the program's own files (qsl1, stazion1) opened for reading, a
// regular file only (core/input_file.h): the descriptor, or -1 with
// `absent` set when there is none, else with `error` (its errno).
int open_own_file(const std::string& path, bool& absent, int& error);

}  // namespace records
