// JS8Call's JSON API and every other kind of datagram through the one
// decoder on any bytes: no read past the datagram, no crash, memory bounded
// whatever the nesting; what it gives is whole: at least one record for
// QSOs, no dial frequency past 300 GHz, a short message for what is broken.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "wsjtx/datagram.h"
#include "wsjtx/js8call.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    (void)wsjtx::js8call::parse(bytes);
    const wsjtx::Decoded d = wsjtx::decode(bytes);
    if (const auto* q = std::get_if<wsjtx::Qsos>(&d)) {
        if (q->records.empty()) std::abort();
    } else if (const auto* dial = std::get_if<wsjtx::Dial>(&d)) {
        if (dial->hz > wsjtx::kHighestDialHz) std::abort();
    } else if (const auto* b = std::get_if<wsjtx::Broken>(&d)) {
        if (b->what.empty() || b->what.size() > 400) std::abort();
    }
    return 0;
}
