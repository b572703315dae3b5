#include "rig/rig.h"

#include <hamlib/rig.h>

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace radio {

namespace {

// hamlib writes its own diagnostics to standard error; they are taken here
// instead, and the last error it gave is added to the one-line report.
std::string g_last_diagnostic;

int take_diagnostic(enum rig_debug_level_e, rig_ptr_t, const char* format, va_list args) {
    char line[256];
    std::vsnprintf(line, sizeof line, format, args);
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    const std::size_t nl = text.find('\n');
    if (nl != std::string::npos) text.resize(nl);
    if (!text.empty()) g_last_diagnostic = text;
    return 0;
}

void set_up_hamlib() {
    static std::once_flag once;
    std::call_once(once, [] {
        rig_set_debug(RIG_DEBUG_ERR);
        rig_set_debug_callback(take_diagnostic, nullptr);
        // A rig server that goes away must not end the program on the next
        // write to its socket.
        std::signal(SIGPIPE, SIG_IGN);
    });
}

void load_backends() {
    static std::once_flag once;
    set_up_hamlib();
    std::call_once(once, [] { rig_load_all_backends(); });
}

int add_model(const struct rig_caps* caps, rig_ptr_t data) {
    auto* list = static_cast<std::vector<Model>*>(data);
    list->push_back(Model{static_cast<int>(caps->rig_model), caps->mfg_name ? caps->mfg_name : "",
                          caps->model_name ? caps->model_name : ""});
    return 1;  // go on
}

bool set_conf(RIG* r, const char* name, const std::string& value) {
    const auto token = rig_token_lookup(r, name);
    return token != RIG_CONF_END && rig_set_conf(r, token, value.c_str()) == RIG_OK;
}

// hamlib connects to a rig server with a blocking connect, which the
// kernel may take minutes to give up on a host that does not answer. So
// the server is first reached here, within the timeout: "" when it can be,
// else the reason. A port that is not HOST:PORT is left to hamlib. The
// connection made here is handed back in `held`, to be closed only after
// hamlib's own is made: the server takes a client that leaves at once
// badly.
std::string reach(const std::string& port, int& held) {
    held = -1;
    const std::size_t colon = port.rfind(':');
    if (port.empty() || port[0] == '/' || colon == std::string::npos || colon == 0) return {};
    std::string host = port.substr(0, colon);
    const std::string service = port.substr(colon + 1);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (const int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &found); rc != 0) return gai_strerror(rc);
    std::string reason = "no address";
    for (const addrinfo* a = found; a; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        int err = ::connect(fd, a->ai_addr, a->ai_addrlen) == 0 ? 0 : errno;
        if (err == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            const int ready = ::poll(&p, 1, kTimeoutMs);
            socklen_t len = sizeof err;
            if (ready == 0)
                err = ETIMEDOUT;
            else if (ready < 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0)
                err = errno;
        }
        if (err == 0) {
            held = fd;
            reason.clear();
            break;
        }
        ::close(fd);
        reason = std::strerror(err);
    }
    freeaddrinfo(found);
    return reason;
}

}  // namespace

// The address the connection `fd` goes to, or an empty one.
struct Peer {
    sockaddr_storage address{};
    socklen_t size = 0;
    bool operator==(const Peer& o) const {
        return size == o.size && size > 0 && std::memcmp(&address, &o.address, size) == 0;
    }
};

namespace {
Peer peer_of(int fd) {
    Peer p;
    p.size = sizeof p.address;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&p.address), &p.size) != 0) p.size = 0;
    return p;
}

}  // namespace

// hamlib's timeout is for each byte of an answer, so a server that gives
// one byte just inside it keeps a request going for ever. The watchdog
// holds every hamlib call to a server to a limit in wall-clock time: when
// the call overruns it, the connections to the server are shut down, which
// hamlib's next wait sees at once as the server gone, and the call fails.
class Rig::Watchdog {
public:
    Watchdog() : thread_([this] { run(); }) {}
    ~Watchdog() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }

    // The call made in `call` under the limit; `server`: where hamlib's
    // connection goes. `cut`: whether the limit ended it.
    template <class Call>
    auto within(std::chrono::milliseconds limit, const Peer& server, bool& cut, Call&& call) {
        {
            std::lock_guard lock(mutex_);
            server_ = server;
            deadline_ = std::chrono::steady_clock::now() + limit;
            armed_ = true;
            cut_ = &cut;
        }
        wake_.notify_one();
        struct Disarm {
            Watchdog& w;
            ~Disarm() {
                std::lock_guard lock(w.mutex_);
                w.armed_ = false;
                w.cut_ = nullptr;
            }
        } disarm{*this};
        return call();
    }

private:
    void run() {
        std::unique_lock lock(mutex_);
        while (!stop_) {
            if (!armed_) {
                wake_.wait(lock);
                continue;
            }
            if (wake_.wait_until(lock, deadline_) == std::cv_status::timeout && armed_ &&
                std::chrono::steady_clock::now() >= deadline_) {
                cut(server_);
                armed_ = false;
                if (cut_) *cut_ = true;
            }
        }
    }

    // Every connection of the process to the server: only hamlib's is.
    static void cut(const Peer& server) {
        const long most = std::min(::sysconf(_SC_OPEN_MAX), 65536L);
        for (int fd = 0; fd < most; ++fd) {
            int type = 0;
            socklen_t len = sizeof type;
            if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) != 0) continue;
            if (peer_of(fd) == server) ::shutdown(fd, SHUT_RDWR);
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    bool armed_ = false;
    Peer server_;
    bool* cut_ = nullptr;
    std::chrono::steady_clock::time_point deadline_;
    std::thread thread_;
};

std::vector<Model> models() {
    load_backends();
    std::vector<Model> list;
    rig_list_foreach(add_model, &list);
    std::sort(list.begin(), list.end(), [](const Model& a, const Model& b) { return a.number < b.number; });
    return list;
}

bool model_known(int number) {
    if (number <= 0) return false;
    load_backends();
    return rig_get_caps(static_cast<rig_model_t>(number)) != nullptr;
}

void report_to_stderr(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

// One connection's hamlib rig, made afresh for each connection so that
// nothing of a failed one is carried over.
struct Rig::Handle {
    RIG* rig = nullptr;
    bool open = false;
    ~Handle() {
        if (open) rig_close(rig);
        if (rig) rig_cleanup(rig);
    }
};

Rig::Rig(Settings settings, Reporter report)
    : settings_(std::move(settings)), report_(std::move(report)), label_(rig_label(settings_)) {
    load_backends();
}

Rig::~Rig() {
    handle_.reset();  // before the watchdog goes
}

template <class Call>
int Rig::exchange(std::chrono::milliseconds limit, Call&& call) {
    if (!server_) return call();
    if (!watchdog_) watchdog_ = std::make_unique<Watchdog>();
    bool cut = false;
    const int code = watchdog_->within(limit, *server_, cut, std::forward<Call>(call));
    if (!cut) return code;
    g_last_diagnostic = "no whole answer within " + std::to_string(limit.count()) + " ms";
    return -RIG_ETIMEOUT;
}

void Rig::failed(const char* what, int code) {
    std::string reason = rigerror2(code);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' ')) reason.pop_back();
    failed(what, reason);
}

void Rig::failed(const char* what, const std::string& reason) {
    std::string why = "rig " + label_ + ": " + what + ": " + reason;
    if (!g_last_diagnostic.empty()) why += " (" + g_last_diagnostic + ")";
    // A connection that failed once may hold a late answer: the next
    // request starts anew.
    handle_.reset();
    fail(std::move(why));
}

void Rig::fail(std::string why) {
    failure_ = std::move(why);
    if (failing_) return;
    failing_ = true;
    report_("karven: " + failure_);
}

void Rig::answered() {
    failing_ = false;
    failure_.clear();
}

bool Rig::ensure_open() {
    if (handle_) return true;
    g_last_diagnostic.clear();
    auto handle = std::make_unique<Handle>();
    handle->rig = rig_init(static_cast<rig_model_t>(settings_.model));
    RIG* r = handle->rig;
    bool ok = r != nullptr;
    if (ok && !settings_.port.empty()) ok = set_conf(r, "rig_pathname", settings_.port);
    if (ok && settings_.speed > 0) ok = set_conf(r, "serial_speed", std::to_string(settings_.speed));
    if (ok) ok = set_conf(r, "timeout", std::to_string(kTimeoutMs)) && set_conf(r, "retry", "0");
    if (!ok) {
        fail("rig " + label_ + ": hamlib's model " + std::to_string(settings_.model) + " does not take these settings");
        return false;
    }
    int held = -1;
    if (settings_.model == kNetRigctlModel) {
        if (const std::string reason = reach(settings_.port, held); !reason.empty()) {
            fail("rig " + label_ + ": cannot reach the rig server: " + reason);
            return false;
        }
    }
    if (held >= 0) {
        server_ = std::make_unique<Peer>(peer_of(held));
        if (server_->size == 0) server_.reset();
    }
    const int code = exchange(std::chrono::milliseconds(kOpenLimitMs), [r] { return rig_open(r); });
    if (held >= 0) ::close(held);
    if (code != RIG_OK) {
        failed("cannot open", code);
        return false;
    }
    handle->open = true;
    // Every request asks the rig itself, however close to the last one.
    rig_set_cache_timeout_ms(r, HAMLIB_CACHE_ALL, 0);
    handle_ = std::move(handle);
    return true;
}

bool Rig::open() { return ensure_open(); }

std::optional<double> Rig::frequency_hz() {
    if (!ensure_open()) return std::nullopt;
    g_last_diagnostic.clear();
    freq_t hz = 0;
    RIG* r = handle_->rig;
    const int code =
        exchange(std::chrono::milliseconds(kTimeoutMs), [r, &hz] { return rig_get_freq(r, RIG_VFO_CURR, &hz); });
    if (code != RIG_OK) {
        failed("no frequency", code);
        return std::nullopt;
    }
    // What no amateur rig tunes to is a garbled answer, not a frequency
    // to store (1e300 Hz would show 63 digits and store as 0).
    if (!std::isfinite(hz) || hz < kLowestHz || hz > kHighestHz) {
        char said[64];
        std::snprintf(said, sizeof said, "%.6g", static_cast<double>(hz));
        failed("no frequency", std::string("it answered ") + said + " Hz, outside 1 kHz to 300 GHz");
        return std::nullopt;
    }
    answered();
    return hz;
}

std::optional<std::string> Rig::mode() {
    if (!ensure_open()) return std::nullopt;
    g_last_diagnostic.clear();
    rmode_t mode = RIG_MODE_NONE;
    pbwidth_t width = 0;
    RIG* r = handle_->rig;
    const int code = exchange(std::chrono::milliseconds(kTimeoutMs),
                              [r, &mode, &width] { return rig_get_mode(r, RIG_VFO_CURR, &mode, &width); });
    const char* name = code == RIG_OK ? rig_strrmode(mode) : nullptr;
    if (code != RIG_OK || !name || !*name) {
        failed("no mode", code != RIG_OK ? code : -RIG_EPROTO);
        return std::nullopt;
    }
    answered();
    return std::string(name);
}

}  // namespace radio
