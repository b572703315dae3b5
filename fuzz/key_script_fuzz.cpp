// The headless key-script parser over any bytes: it either reads the whole
// script or names an error at an offset inside it; the keys' times never go
// back; every key is a character or a scan code.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/headless/key_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const pc::KeyScript script = pc::parse_key_script(std::string(text));
    if (!script.error.empty() && script.error_offset >= size) std::abort();
    // A script read whole has at most one key per byte.
    if (script.error.empty() && script.keys().size() > size) std::abort();
    std::uint64_t last_ms = 0;
    for (const pc::ScriptedKey& k : script.keys()) {
        if (k.at_ms < last_ms) std::abort();
        last_ms = k.at_ms;
        if (k.key.ch == 0 && k.key.scan == 0) std::abort();
    }
    return 0;
}
