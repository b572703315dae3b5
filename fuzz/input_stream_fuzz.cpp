// The keyboard's input stream fed any bytes as typed lines, read with any
// mix of word, number, integer, character and line reads into buffers of
// any size: no read may write outside its buffer (each buffer is its own
// heap block of exactly its size), and what a read stores keeps its shape.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/input_stream.h"

namespace {

struct OutOfLines {};

bool is_c_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A buffer of exactly `cap` bytes; its content must be terminated inside it.
std::size_t stored_length(const char* buf, std::size_t cap) {
    const void* end = std::memchr(buf, '\0', cap);
    if (!end) std::abort();
    return static_cast<std::size_t>(static_cast<const char*>(end) - buf);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    pc::InputStream stream([&] {
        if (in.remaining_bytes() == 0) throw OutOfLines{};
        // Typed lines come without their line end.
        std::string line = in.ConsumeRandomLengthString(4 * pc::InputStream::kMaxLine);
        line.erase(std::remove(line.begin(), line.end(), '\n'), line.end());
        return line;
    });
    try {
        for (int step = 0; step < 4096 && in.remaining_bytes() > 0; ++step) {
            const std::size_t cap = in.ConsumeIntegralInRange<std::size_t>(0, 48);
            const std::unique_ptr<char[]> buf(new char[cap]);
            switch (in.ConsumeIntegralInRange(0, 8)) {
                case 0: {
                    stream.read_word(buf.get(), cap);
                    if (cap == 0) break;
                    const std::size_t n = stored_length(buf.get(), cap);
                    if (std::any_of(buf.get(), buf.get() + n, is_c_space)) std::abort();
                    break;
                }
                case 1: {
                    float value = 0.0f;
                    if (stream.read_float(value) && std::isnan(value)) std::abort();
                    break;
                }
                case 2: {
                    std::int16_t value = 0;
                    stream.read_int16(value);
                    break;
                }
                case 3: stream.read_char(); break;
                case 4:
                case 5: {
                    if (in.ConsumeBool())
                        stream.read_line(buf.get(), cap);
                    else
                        stream.read_fresh_line(buf.get(), cap);
                    if (cap == 0) break;
                    const std::size_t n = stored_length(buf.get(), cap);
                    if (std::memchr(buf.get(), '\n', n)) std::abort();
                    break;
                }
                case 6: stream.discard_line(); break;
                case 7:
                    stream.discard_pending();
                    if (stream.has_pending()) std::abort();
                    break;
                case 8:
                    if (stream.has_pending() == stream.pending().empty()) std::abort();
                    break;
            }
        }
    } catch (const OutOfLines&) {}
    return 0;
}
