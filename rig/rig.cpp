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
#include <mutex>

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
    if (const int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &found); rc != 0)
        return gai_strerror(rc);
    std::string reason = "no address";
    for (const addrinfo* a = found; a; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        int err = ::connect(fd, a->ai_addr, a->ai_addrlen) == 0 ? 0 : errno;
        if (err == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            const int ready = ::poll(&p, 1, kTimeoutMs);
            socklen_t len = sizeof err;
            if (ready == 0) err = ETIMEDOUT;
            else if (ready < 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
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
    : settings_(std::move(settings)),
      report_(std::move(report)),
      label_(rig_label(settings_)) {
    load_backends();
}

Rig::~Rig() = default;

void Rig::failed(const char* what, int code) {
    std::string reason = rigerror2(code);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' ')) reason.pop_back();
    std::string line = "karven: rig " + label_ + ": " + what + ": " + reason;
    if (!g_last_diagnostic.empty()) line += " (" + g_last_diagnostic + ")";
    // A connection that failed once may hold a late answer: the next
    // request starts anew.
    handle_.reset();
    if (failing_) return;
    failing_ = true;
    report_(line);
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
        if (!failing_) {
            failing_ = true;
            report_("karven: rig " + label_ + ": hamlib's model " + std::to_string(settings_.model) +
                    " does not take these settings");
        }
        return false;
    }
    int held = -1;
    if (settings_.model == kNetRigctlModel) {
        if (const std::string reason = reach(settings_.port, held); !reason.empty()) {
            if (!failing_) {
                failing_ = true;
                report_("karven: rig " + label_ + ": cannot reach the rig server: " + reason);
            }
            return false;
        }
    }
    const int code = rig_open(r);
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
    const int code = rig_get_freq(handle_->rig, RIG_VFO_CURR, &hz);
    if (code != RIG_OK) {
        failed("no frequency", code);
        return std::nullopt;
    }
    if (!std::isfinite(hz) || hz <= 0) {
        failed("no frequency", -RIG_EPROTO);
        return std::nullopt;
    }
    failing_ = false;
    return hz;
}

std::optional<std::string> Rig::mode() {
    if (!ensure_open()) return std::nullopt;
    g_last_diagnostic.clear();
    rmode_t mode = RIG_MODE_NONE;
    pbwidth_t width = 0;
    const int code = rig_get_mode(handle_->rig, RIG_VFO_CURR, &mode, &width);
    const char* name = code == RIG_OK ? rig_strrmode(mode) : nullptr;
    if (code != RIG_OK || !name || !*name) {
        failed("no mode", code != RIG_OK ? code : -RIG_EPROTO);
        return std::nullopt;
    }
    failing_ = false;
    return std::string(name);
}

}  // namespace radio
