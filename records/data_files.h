#pragma once
// The program's data files (log3, telefon2, freq2 in the current folder)
// as the file core's output gate knows them (core/output_file.h): no
// output may take the place of one.

namespace records {

// Names the three to the gate; the program does so at its start, before
// any output is opened.
void protect_data_files();

}  // namespace records
