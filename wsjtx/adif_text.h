#pragma once
// ADIF text that came in a datagram, as its records: message 12 (Logged
// ADIF) of WSJT-X's protocol, the plain ADIF record the programs send to
// other loggers, the record of JS8Call's LOG.QSO. The text is read as
// karven adif-import reads a file (adif/adif_reader.h): the same fields
// kept, the same lengths in bytes or in UTF-8 characters, so that the same
// QSO gives the same record whichever way it came.

#include <string>
#include <string_view>
#include <vector>

#include "adif/adif_reader.h"

namespace wsjtx {

struct AdifRecords {
    std::vector<adif::Record> records;  // the records read, in order
    std::vector<std::string> faults;    // one message for each record that could not be read
};
AdifRecords read_adif(std::string_view text);

// Whether text is ADIF: its first tag, after whatever header text comes
// before it, is one of ADIF's: <NAME:LENGTH> or <NAME:LENGTH:TYPE> (NAME
// letters, digits and '_'), <EOH> or <EOR>, in any case. XML (<?xml ...>,
// <contactinfo>) and text without tags are not.
bool is_adif(std::string_view text);

}  // namespace wsjtx
