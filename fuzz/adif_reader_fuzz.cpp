// The ADIF reader over any bytes: it reaches the end, every record and
// error it gives lies inside the file and moves forward, every field's
// value is the bytes its tag counts, and its scans pass over no more than
// twice the file's bytes, so no input can make it slower than linear.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "adif/adif_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    adif::Reader reader(text);
    adif::Record rec;
    adif::RecordError err;
    std::size_t last_number = 0, steps = 0;
    for (adif::Reader::Next next; (next = reader.next(rec, err)) != adif::Reader::Next::End;) {
        if (++steps > size + 1) std::abort();  // more records than bytes: no progress
        const std::size_t number = next == adif::Reader::Next::Record ? rec.number : err.number;
        if (number != last_number + 1) std::abort();
        last_number = number;
        if (next == adif::Reader::Next::Error) {
            if (err.offset >= size || err.message.empty()) std::abort();
            continue;
        }
        for (const adif::Field& f : rec.fields) {
            if (f.offset >= size || text[f.offset] != '<') std::abort();
            if (f.value.size() > size - f.offset) std::abort();
            const std::size_t gt = text.find('>', f.offset);  // a tag holds no other '<' or '>'
            if (gt == std::string_view::npos || text.substr(gt + 1, f.value.size()) != f.value) std::abort();
        }
    }
    if (reader.bytes_scanned() > 2 * size) std::abort();
    return 0;
}
