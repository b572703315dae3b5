// The printer's ESC/P interpreter over any bytes: it must give the same
// pages whether the stream comes whole or in pieces (a command split
// anywhere), print only characters 0x20-0xFF, and keep every run on its
// line: inside its width (a character wider than the margins excepted).
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "printer/escp.h"

namespace {

constexpr int kFormLength = 67 * 360;

std::vector<printer::Page> pages_of(std::string_view bytes, std::size_t piece) {
    std::vector<printer::Page> pages;
    printer::Interpreter in(kFormLength, [&](printer::Page&& p) { pages.push_back(std::move(p)); });
    for (std::size_t at = 0; at < bytes.size(); at += piece) in.feed(bytes.substr(at, piece));
    in.finish();
    return pages;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const auto whole = pages_of(bytes, bytes.size() + 1);
    const auto pieces = pages_of(bytes, data[0] % 7 + 1);
    if (whole.size() != pieces.size()) std::abort();
    for (std::size_t p = 0; p < whole.size(); ++p) {
        if (whole[p].runs != pieces[p].runs) std::abort();
        for (const printer::Run& r : whole[p].runs) {
            if (r.text.empty() || r.x < 0 || r.y < 0) std::abort();
            if (r.x + static_cast<int>(r.text.size()) * r.char_width > printer::kLineWidth && r.text.size() > 1)
                std::abort();
            for (const char c : r.text)
                if (static_cast<std::uint8_t>(c) < 0x20) std::abort();
        }
    }
    return 0;
}
