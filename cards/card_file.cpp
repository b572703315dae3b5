/*
 * Opens a card file to append or read, ending the program on failure.
 */
#include "cards/card_file.h"

#include <cerrno>

namespace cards {

// The store already got its path when constructed.
void open_card_file(const card_file&, records::DataStore& out) {
    if (!out.open()) kit::fail_to_open_file(kit::CloseGraphics::Yes);
}

void open_card_file(const card_file& file, core::WordReader& in) {
    if (!in.open(file.data_file)) kit::fail_to_open_file(kit::CloseGraphics::Yes, file.data_file, errno);
}

}  // namespace cards
