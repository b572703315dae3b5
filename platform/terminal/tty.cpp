#include "platform/terminal/tty.h"

#include "platform/terminal/messages.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <cstdlib>
#include <cstring>

namespace pc::term {

namespace {

// What enters and leaves the program's screen; by default xterm's:
// alternate screen, cursor hidden, colours reset, screen cleared; colours
// reset, screen cleared, cursor shown, main screen back. Fixed buffers: the signal
// handlers write them.
struct Controls {
    char bytes[512];
    std::size_t size;
};
constexpr Controls controls(std::string_view bytes) {
    Controls c{};
    c.size = std::min(bytes.size(), sizeof c.bytes);
    for (std::size_t i = 0; i < c.size; ++i) c.bytes[i] = bytes[i];
    return c;
}
Controls g_enter = controls("\x1b[?1049h\x1b[?25l\x1b[0m\x1b[H\x1b[2J");
Controls g_leave = controls("\x1b[0m\x1b[H\x1b[2J\x1b[?25h\x1b[?1049l");

void set(Controls& c, std::string_view bytes) { c = controls(bytes); }

struct termios g_saved;
volatile sig_atomic_t g_active = 0;
volatile sig_atomic_t g_exit_signal = 0;
volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_continued = 0;
bool g_handlers_installed = false;

constexpr int kExitSignals[] = {SIGHUP, SIGTERM, SIGINT, SIGQUIT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

// Only async-signal-safe calls: write and tcsetattr.
void restore_now() {
    if (!g_active) return;
    g_active = 0;
    const int saved_errno = errno;
    ssize_t ignored = ::write(STDOUT_FILENO, g_leave.bytes, g_leave.size);
    (void)ignored;
    ::tcsetattr(STDIN_FILENO, TCSADRAIN, &g_saved);
    errno = saved_errno;
}

extern "C" void on_exit_signal(int sig) {
    if (!g_exit_signal) g_exit_signal = sig;
}

extern "C" void on_resize(int) { g_resized = 1; }

// The handler runs once (SA_RESETHAND): the terminal back, then the signal
// again with its default action, so the program still dies of it.
extern "C" void on_crash(int sig) {
    restore_now();
    give_back_messages_now();
    ::raise(sig);
}

// SIGTSTP sent from outside (Ctrl-Z is a key in raw mode): the terminal
// back, then stopped as the default action would; once continued, the
// front end sets the terminal again (take_continued).
extern "C" void on_stop(int) {
    const bool was_active = g_active;
    restore_now();
    struct sigaction dfl, mine;
    std::memset(&dfl, 0, sizeof dfl);
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(SIGTSTP, &dfl, &mine);
    sigset_t tstp;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
    ::raise(SIGTSTP);  // stopped here until SIGCONT
    ::sigprocmask(SIG_BLOCK, &tstp, nullptr);
    ::sigaction(SIGTSTP, &mine, nullptr);
    if (was_active) g_continued = 1;
}

// Raw mode on the terminal's present settings, which are kept to give back.
bool set_raw() {
    if (::tcgetattr(STDIN_FILENO, &g_saved) != 0) return false;
    struct termios raw = g_saved;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    return ::tcsetattr(STDIN_FILENO, TCSADRAIN, &raw) == 0;
}

void install_handlers() {
    if (g_handlers_installed) return;
    g_handlers_installed = true;
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sigemptyset(&sa.sa_mask);
    // No SA_RESTART: a wait or a write stuck on a stalled terminal returns,
    // so the request to end is seen.
    sa.sa_handler = on_exit_signal;
    for (const int s : kExitSignals) ::sigaction(s, &sa, nullptr);
    sa.sa_handler = on_resize;
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGWINCH, &sa, nullptr);
    sa.sa_handler = on_stop;
    sa.sa_flags = 0;  // the wait it interrupts returns, and the front end sees the continue
    ::sigaction(SIGTSTP, &sa, nullptr);
    sa.sa_handler = on_crash;
    sa.sa_flags = SA_RESETHAND | SA_NODEFER;
    for (const int s : kCrashSignals) ::sigaction(s, &sa, nullptr);
    std::atexit(leave_terminal);
}

}  // namespace

bool stdio_is_terminal() { return ::isatty(STDIN_FILENO) == 1 && ::isatty(STDOUT_FILENO) == 1; }

void set_terminal_controls(std::string_view enter, std::string_view leave) {
    set(g_enter, enter);
    set(g_leave, leave);
}

bool enter_terminal() {
    if (g_active) return true;
    install_handlers();
    if (!set_raw()) return false;
    g_active = 1;
    write_terminal(std::string_view(g_enter.bytes, g_enter.size));
    return true;
}

bool take_continued() {
    if (!g_continued) return false;
    g_continued = 0;
    // Continued in the background, setting the terminal stops the program
    // again (SIGTTOU) until it is brought to the foreground.
    if (!g_active && set_raw()) {
        g_active = 1;
        write_terminal(std::string_view(g_enter.bytes, g_enter.size));
    }
    return true;
}

void leave_terminal() { restore_now(); }

int exit_signal() { return g_exit_signal; }

bool take_resized() {
    if (!g_resized) return false;
    g_resized = 0;
    return true;
}

bool write_terminal(std::string_view bytes) {
    // One write at a time: a title written from another thread (a notice)
    // never falls inside a frame.
    static std::mutex one_at_a_time;
    const std::lock_guard lock(one_at_a_time);
    while (!bytes.empty()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR && !g_exit_signal) continue;
        if (n < 0 && errno == EAGAIN) {
            struct pollfd p {
                STDOUT_FILENO, POLLOUT, 0
            };
            if (::poll(&p, 1, -1) >= 0 || errno == EINTR) continue;
        }
        return false;
    }
    return true;
}

ReadResult read_terminal(std::string& out, int timeout_ms) {
    struct pollfd p {
        STDIN_FILENO, POLLIN, 0
    };
    const int r = ::poll(&p, 1, timeout_ms);
    if (r < 0) return errno == EINTR ? ReadResult::Interrupted : ReadResult::Closed;
    if (r == 0) return ReadResult::Timeout;
    if (!(p.revents & POLLIN)) return ReadResult::Closed;  // hung up
    char buf[4096];
    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n > 0) {
        out.append(buf, static_cast<std::size_t>(n));
        return ReadResult::Data;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return ReadResult::Interrupted;
    return ReadResult::Closed;
}

WindowSize window_size() {
    struct winsize ws;
    std::memset(&ws, 0, sizeof ws);
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0) return {};
    return WindowSize{ws.ws_col, ws.ws_row, PixelSize{ws.ws_xpixel, ws.ws_ypixel}};
}

}  // namespace pc::term
