/*
 * Redirects descriptor 2 into a file in memory and later puts the original back.
 * capture_messages() sets the globals the other calls share, where g_file at -1 means nothing is
 * captured; new_messages() reads on from g_read. Both ways of giving back set g_file to -1, so the
 * exit handler does not write the messages a second time.
 */
#include "platform/terminal/messages.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace pc::term {

namespace {

int g_file = -1;   // the messages
int g_saved = -1;  // standard error as it was
off_t g_read = 0;  // how far new_messages has read

void copy_now() {
    char buf[4096];
    off_t at = 0;
    for (;;) {
        // pread leaves the file offset alone: descriptor 2 shares it, and moving it would misplace
        // later messages.
        const ssize_t n = ::pread(g_file, buf, sizeof buf, at);
        if (n <= 0) break;
        at += n;
        ssize_t done = 0;
        while (done < n) {
            const ssize_t w = ::write(STDERR_FILENO, buf + done, static_cast<std::size_t>(n - done));
            if (w <= 0) return;
            done += w;
        }
    }
}

std::string read_all(off_t from) {
    std::string out;
    char buf[4096];
    for (off_t at = from; at - from < static_cast<off_t>(kMaxMessageBytes);) {
        const ssize_t n = ::pread(g_file, buf, sizeof buf, at);
        if (n <= 0) break;
        out.append(buf, static_cast<std::size_t>(n));
        at += n;
    }
    return out;
}

}  // namespace

bool capture_messages() {
    if (g_file >= 0) return true;
    std::fflush(stderr);
    const int file = ::memfd_create("karven-messages", MFD_CLOEXEC);
    if (file < 0) return false;
    // From 3 up, so the copy never takes a standard stream's number.
    const int saved = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (saved < 0 || ::dup2(file, STDERR_FILENO) < 0) {
        ::close(file);
        if (saved >= 0) ::close(saved);
        return false;
    }
    g_file = file;
    g_saved = saved;
    g_read = 0;
    std::atexit(give_back_messages);
    return true;
}

std::vector<std::string> new_messages() {
    std::vector<std::string> lines;
    if (g_file < 0) return lines;
    std::fflush(stderr);
    const std::string text = read_all(g_read);
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string line = text.substr(start, end - start);
        for (char& c : line)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
        lines.push_back(line);
    }
    // Only past the last newline: after "ab", a newline and "cd" it moves by 3, and "cd" is read
    // again next time.
    g_read += static_cast<off_t>(start);
    return lines;
}

void give_back_messages() {
    if (g_file < 0) return;
    std::fflush(stderr);
    // From the start, so lines new_messages() has already returned are written too.
    const std::string text = messages_for_exit(read_all(0));
    ::dup2(g_saved, STDERR_FILENO);
    ::close(g_saved);
    ::close(g_file);
    g_file = g_saved = -1;
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
}

void give_back_messages_now() {
    if (g_file < 0 || g_saved < 0) return;
    ::dup2(g_saved, STDERR_FILENO);
    // Unlike the normal way back, this has no size limit and leaves ALSA's lines unfolded.
    copy_now();
    g_file = -1;
}

std::string messages_for_exit(const std::string& captured) {
    std::string out, last_alsa;
    int alsa = 0;
    std::istringstream in(captured);
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("ALSA lib ")) {
            ++alsa;
            last_alsa = line;
            continue;
        }
        out += line + "\n";
    }
    if (alsa > 0) {
        // Three ALSA lines give the last one with "(and 2 more lines from ALSA)", ahead of the
        // other messages.
        out = "karven: no sound: " + last_alsa +
              (alsa > 1 ? " (and " + std::to_string(alsa - 1) + " more lines from ALSA)" : std::string()) + "\n" + out;
    }
    return out;
}

}  // namespace pc::term
