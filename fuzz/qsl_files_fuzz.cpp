// The files the program rewrites, over any bytes: the confirmations file
// read through, every line that reads as a confirmation found in what was
// read and written back as the same line; the station file's settings the
// same after its text is read again, and a setting set is the one got.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/fuzz_file.h"
#include "records/confirmations.h"
#include "records/station_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::MemoryFile file;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    records::Confirmations set;
    const records::ConfirmationsRead read = records::read_confirmations(file.fill(data, size), set);
    if (read.error != 0 || read.absent) std::abort();
    std::string why;
    std::size_t lines = 0;
    for (std::size_t at = 0; at <= bytes.size();) {
        std::size_t end = bytes.find('\n', at);
        if (end == std::string::npos) end = bytes.size();
        const std::string_view text = std::string_view(bytes).substr(at, end - at);
        at = end + 1;
        if (text.size() > records::kMaxLine) continue;
        const std::optional<records::ConfirmationLine> line = records::read_confirmation(text, why);
        if (!line) continue;
        ++lines;
        if (!set.contains(line->key, line->kind)) std::abort();
        std::string again = records::confirmation_text(*line);
        again.resize(again.size() - 2);  // its CR LF
        const std::optional<records::ConfirmationLine> back = records::read_confirmation(again, why);
        if (!back || back->key != line->key || back->kind != line->kind || back->date != line->date) std::abort();
    }
    if (set.lines() > lines) std::abort();

    records::StationFile station = records::StationFile::parse(bytes);
    const records::StationFile reread = records::StationFile::parse(station.text());
    for (const records::StationSetting& s : records::kStationSettings)
        if (station.get(s.name) != reread.get(s.name)) std::abort();
    station.set("call", "IK2XYZ");
    if (station.get("call") != "IK2XYZ") std::abort();
    return 0;
}
