/*
 * Builds the key scripts and expected file bytes of numbered records, so that a test can type
 * records into a run, end it at some point and account for the data file it leaves. A record's
 * answers() feeds both the typed keys and file_bytes(), and whole_records() matches the latter
 * against the file. The other helpers watch or disturb a run from outside: its open files, its
 * FIFOs, its screens and speaker lines, and a lock held by another process.
 */
#include "tests/support/robustness_support.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/screen_text.h"

namespace robustness {

namespace {
std::vector<std::string> headless(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"--headless"};
    all.insert(all.end(), args.begin(), args.end());
    return all;
}
}  // namespace

Karven::Karven(const std::string& dir, const std::vector<std::string>& args, Memory memory)
    : karven_test::Karven(dir, headless(args), memory) {}

std::vector<std::string> headless_args(Screens screens) {
    // The fixed clock agrees with the date and time that QsoRecord::answers() types.
    std::vector<std::string> args = {"--keys",    ".keys", "--speaker", ".speaker",
                                     "--printer", ".prn",  "--clock",   "1991-12-01 10:40:00"};
    if (screens == Screens::On) {
        args.push_back("--screens");
        args.push_back(".screens");
    }
    return args;
}

namespace {

// Pads the number to five digits: series 'A' with 7 gives "A00007".
std::string numbered(char series, int number) {
    char text[16];
    std::snprintf(text, sizeof text, "%c%05d", series, number);
    return text;
}

std::string joined(const std::vector<std::string>& words) {
    std::string line;
    for (const auto& w : words) line += " " + w;
    return line + " ";
}

}  // namespace

std::string QsoRecord::name() const { return numbered(series, number); }

std::vector<std::string> QsoRecord::answers() const {
    return {name(), "01/12/91", "10:40", "7.05",
            "SSB",  "59",       "Roma",  note.empty() ? "n" + std::to_string(number) : note};
}

std::string QsoRecord::file_bytes() const {
    std::vector<std::string> words = answers();
    // Index 3 is the frequency in answers(): typed as 7.05, held in the file with six decimals.
    // The two texts must change together.
    words[3] = "7.050000";
    return "\r\n" + joined(words) + "\r\n";
}

std::string Card::name() const { return numbered(series, number); }

std::vector<std::string> Card::answers() const {
    return {name(), "06", "123456", "Roma", note.empty() ? "n" + std::to_string(number) : note};
}

std::string Card::file_bytes() const { return joined(answers()) + "\r\n"; }

std::string store_qso_keys(const QsoRecord& q) { return "i" + karven_test::typed(q.answers()) + "sn"; }

std::string store_card_keys(const Card& c) { return "txi" + karven_test::typed(c.answers()) + "sxu"; }

// Keeps one expected record per series and takes the first that matches, without going back. With
// series A and B, a file of A0 B0 A1 gives {2, 1}; an empty file gives zeros. A series must never
// yield an empty string, which would match without advancing.
std::optional<std::vector<int>> whole_records(std::string_view file,
                                              const std::vector<std::function<std::string(int)>>& series) {
    std::vector<int> next(series.size(), 0);
    std::vector<std::string> expected(series.size());
    for (std::size_t s = 0; s < series.size(); ++s) expected[s] = series[s](0);
    std::size_t at = 0;
    while (at < file.size()) {
        bool found = false;
        for (std::size_t s = 0; s < series.size() && !found; ++s) {
            // substr() shortens at the end of the file, so a record cut off there compares unequal
            // and the result is nothing.
            if (file.substr(at, expected[s].size()) != expected[s]) continue;
            at += expected[s].size();
            expected[s] = series[s](++next[s]);
            found = true;
        }
        if (!found) return std::nullopt;
    }
    return next;
}

int store_tunes_started(const std::string& speaker_text) {
    std::istringstream in(speaker_text);
    unsigned long long at_ms;
    unsigned long freq_hz, before_hz = 0;
    int started = 0;
    while (in >> at_ms >> freq_hz) {
        // Tones 500, 700, 500, 0, 500 count as two starts: the second 500 follows a note, not
        // silence.
        started += freq_hz == 500 && before_hz == 0;
        before_hz = freq_hz;
    }
    return started;
}

std::string all_screens(const std::string& dir) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    // With the error code, a missing folder gives an empty text instead of an exception.
    for (const auto& e : std::filesystem::directory_iterator(dir + "/.screens", ec))
        if (e.path().extension() == ".txt" && e.is_regular_file()) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    std::string all;
    for (const auto& f : files) all += read_file(f);
    return all;
}

bool holds_open(pid_t pid, const std::string& path) {
    std::error_code ec;
    // Link texts are compared as they stand, so the path must be absolute and free of symbolic
    // links.
    for (const auto& e : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec))
        if (std::filesystem::read_symlink(e.path(), ec) == path) return true;
    return false;
}

bool drain(const std::string& fifo) {
    // Without O_NONBLOCK the open would wait for a writer.
    const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return false;
    char buf[4096];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20000) <= 0) break;
        if (::read(fd, buf, sizeof buf) <= 0) break;
    }
    ::close(fd);
    return true;
}

LockHolder::LockHolder(const std::string& path) {
    pid_ = ::fork();
    if (pid_ == 0) {
        ::setpgid(0, 0);
        ::execlp("flock", "flock", "-x", path.c_str(), "sleep", "600", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (pid_ < 0) return;
    ::setpgid(pid_, pid_);
    // Held once a lock of our own cannot be had.
    for (int i = 0; i < 1000 && !holding_; ++i) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            // A lock gained here is dropped by the close, and the waiting flock can then take it.
            // After about 10 s of tries holding() stays false.
            holding_ = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
            ::close(fd);
        }
        if (!holding_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void LockHolder::stop() {
    // This makes a second stop() harmless. The whole group is killed because sleep inherits the
    // locked descriptor and would keep the lock alive after flock's death.
    if (pid_ <= 0) return;
    ::kill(-pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
    holding_ = false;
}

std::string read_file(const std::string& path) {
    // A missing file reads as empty text, just like an empty one.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

}  // namespace robustness
