// The digital-mode datagram parser and the listener on any bytes: no read
// past the datagram, and whatever a datagram gives the log is whole
// records of eight words, never a part of one.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <unistd.h>

#include "wsjtx/listener.h"
#include "wsjtx/message.h"

namespace {

// A log of its own, removed at exit.
struct Log {
    Log() {
        char dir[] = "/tmp/wsjtx_fuzz.XXXXXX";
        if (!::mkdtemp(dir)) std::abort();
        folder = dir;
        path = folder + "/log3";
    }
    ~Log() {
        ::unlink(path.c_str());
        ::rmdir(folder.c_str());
    }
    std::string folder, path;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Log log;
    const std::span<const std::uint8_t> bytes(data, size);
    const wsjtx::Message m = wsjtx::parse(bytes);
    if (const auto* q = std::get_if<wsjtx::QsoLogged>(&m)) (void)wsjtx::to_record(*q);
    ::unlink(log.path.c_str());
    wsjtx::ListenerOptions o;
    o.log_path = log.path;
    wsjtx::Listener listener(o);
    if (!listener.open_log().empty()) std::abort();
    const std::span<const std::uint8_t> one[] = {bytes};
    listener.take(one, "fuzz");
    // Every record appended is an empty line and eight words.
    std::FILE* f = std::fopen(log.path.c_str(), "rb");
    if (!f) return 0;
    std::string text;
    char block[4096];
    for (std::size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;) text.append(block, n);
    std::fclose(f);
    std::size_t words = 0;
    bool in_word = false;
    for (const char c : text) {
        const bool blank = c == ' ' || c == '\r' || c == '\n' || c == '\t';
        if (!blank && !in_word) ++words;
        in_word = !blank;
    }
    if (words % 8 != 0 || listener.counts().stored * 8 != words) std::abort();
    return 0;
}
