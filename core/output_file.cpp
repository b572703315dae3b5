#include "core/output_file.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

#include "core/file_io.h"

namespace core {

namespace detail {

// A temporary file open now, for a signal handler to remove: its name is
// written while `taken` and not `armed`, and read only while `armed`.
struct TempSlot {
    std::atomic<bool> taken{false};
    std::atomic<bool> armed{false};
    char path[4096]{};
};

struct GateState {
    std::mutex mutex;
    std::vector<std::string> data_files;
    TempSlot temps[8];
};

namespace {
GateState g_own;
std::atomic<GateState*> g_joined{nullptr};
}  // namespace

GateState& gate_state() {
    GateState* joined = g_joined.load(std::memory_order_acquire);
    return joined ? *joined : g_own;
}

void join_gate_state(GateState& program) {
    if (&program != &g_own) g_joined.store(&program, std::memory_order_release);
}

}  // namespace detail

namespace {

using detail::gate_state;

constexpr std::size_t kBufferSize = 64 * 1024;

// A slot holding `path` for the signal handler, or -1 when none is free
// (the file is then only removed by the program itself).
int arm_temp(const std::string& path) {
    if (path.size() >= sizeof detail::TempSlot::path) return -1;
    detail::GateState& state = gate_state();
    for (int i = 0; i < static_cast<int>(std::size(state.temps)); ++i) {
        detail::TempSlot& slot = state.temps[i];
        bool expected = false;
        if (!slot.taken.compare_exchange_strong(expected, true)) continue;
        std::memcpy(slot.path, path.c_str(), path.size() + 1);
        slot.armed.store(true);
        return i;
    }
    return -1;
}

void disarm_temp(int& index) {
    if (index < 0) return;
    detail::TempSlot& slot = gate_state().temps[index];
    slot.armed.store(false);
    slot.taken.store(false);
    index = -1;
}

constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP};

extern "C" void remove_temps_and_end(int sig) {
    for (detail::TempSlot& slot : gate_state().temps)
        if (slot.armed.load()) ::unlink(slot.path);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// Six letters and digits no one can guess.
std::string random_tag() {
    static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[6];
    if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        auto seed = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                    (static_cast<unsigned long long>(::getpid()) << 32);
        for (unsigned char& b : bytes) {
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            b = static_cast<unsigned char>(seed >> 56);
        }
    }
    std::string tag;
    for (const unsigned char b : bytes) tag += kChars[b % (sizeof kChars - 1)];
    return tag;
}

void sync_folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = open_file(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

void protect_data_file(const std::string& path) {
    if (path.empty()) return;
    detail::GateState& state = gate_state();
    const std::lock_guard lock(state.mutex);
    for (const std::string& known : state.data_files)
        if (known == path) return;
    state.data_files.push_back(path);
}

namespace {
std::vector<std::string> data_files() {
    detail::GateState& state = gate_state();
    const std::lock_guard lock(state.mutex);
    return state.data_files;
}
}  // namespace

std::optional<std::string> data_file_at(const char* path) {
    for (const std::string& file : data_files())
        if (same_file(path, file.c_str())) return file;
    return std::nullopt;
}

std::optional<std::string> data_file_at_descriptor(int fd) {
    for (const std::string& file : data_files())
        if (same_file(fd, file.c_str())) return file;
    return std::nullopt;
}

void remove_temporary_files_on_signals() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (const int sig : kEndingSignals) {
            struct sigaction old {};
            // Kept as it is when the signal is ignored (nohup).
            if (::sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
            struct sigaction action {};
            action.sa_handler = remove_temps_and_end;
            sigemptyset(&action.sa_mask);
            ::sigaction(sig, &action, nullptr);
        }
    });
}

OutputFile::OutputFile() = default;
OutputFile::~OutputFile() { discard(); }

std::string OutputFile::shown(const std::string& name) const { return standard_output_ ? "the standard output" : name; }

std::string OutputFile::cannot_write(int err, const std::string& name) {
    cause_ = err == ENXIO && in_place_ ? "nothing is reading it" : std::strerror(err);
    errno = err;
    return "cannot write " + shown(name) + ": " + cause_;
}

std::string OutputFile::refused(const std::string& name, const std::string& data_file) {
    cause_ = "it is the data file " + data_file + "; it is never written over";
    errno = EPERM;
    return shown(name) + " is the data file " + data_file + "; it is never written over";
}

bool OutputFile::open(const std::string& path, std::string& reason, Options options) {
    discard();
    path_ = path;
    options_ = options;
    in_place_ = standard_output_ = false;
    error_ = 0;
    used_ = 0;
    if (path == "-") {
        if (const auto data_file = data_file_at_descriptor(STDOUT_FILENO)) {
            standard_output_ = true;
            reason = refused(path, *data_file);
            return false;
        }
        fd_ = STDOUT_FILENO;
        in_place_ = standard_output_ = true;
        return true;
    }
    if (const auto data_file = data_file_at(path.c_str())) {
        reason = refused(path, *data_file);
        return false;
    }
    if (options.kind == Kind::Append) return open_in_place(reason, true);
    struct stat st {};
    if (!options.replace && ::lstat(path.c_str(), &st) == 0) {
        reason = cannot_write(EEXIST);
        return false;
    }
    const bool there = ::stat(path.c_str(), &st) == 0;
    if (there && S_ISDIR(st.st_mode)) {
        reason = cannot_write(EISDIR);
        return false;
    }
    // A device or a FIFO takes the bytes itself: a file put in its place
    // would leave it without them. A name that must be free is no device.
    if (there && !S_ISREG(st.st_mode) && options.replace) return open_in_place(reason, false);
    if (there && options.replace && ::access(path.c_str(), W_OK) != 0) {
        reason = cannot_write(errno);
        return false;
    }
    if (!open_temporary(reason)) return false;
    if (there && options.replace) {
        // What the file was, the new one is: its permissions, and its
        // owner where this program may give it.
        ::fchmod(fd_, st.st_mode & 07777);
        if (::fchown(fd_, st.st_uid, st.st_gid) != 0) {}  // not ours to give: the file is the program's
    }
    if (options.kind == Kind::Live) {
        // Read while it is written: the name is its at once.
        if (!take_name(path_, reason)) {
            discard();
            return false;
        }
    }
    return true;
}

bool OutputFile::open_in_place(std::string& reason, bool append) {
    in_place_ = true;
    const int flags = O_WRONLY | O_NOCTTY | O_CLOEXEC | (append ? O_APPEND | O_CREAT : 0) |
                      (options_.wait_for_reader ? 0 : O_NONBLOCK);
    fd_ = open_file(path_.c_str(), flags, 0666);
    if (fd_ < 0) {
        reason = cannot_write(errno);
        return false;
    }
    // A link put at the name since it was looked at.
    if (const auto data_file = data_file_at_descriptor(fd_)) {
        reason = refused(path_, *data_file);
        close_descriptor();
        return false;
    }
    const int now = ::fcntl(fd_, F_GETFL);
    ::fcntl(fd_, F_SETFL, options_.nonblocking ? now | O_NONBLOCK : now & ~O_NONBLOCK);
    return true;
}

bool OutputFile::open_temporary(std::string& reason) {
    const std::size_t slash = path_.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path_.substr(0, slash + 1);
    // Named after the output (cut so that the name stays a name), hidden.
    const std::string base = path_.substr(folder.size(), 200);
    for (int tries = 0; tries < 100; ++tries) {
        std::string name = folder + "." + base + "." + random_tag();
        // Armed before it exists, so a signal never leaves it behind.
        temp_slot_ = arm_temp(name);
        fd_ = open_file(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            temp_ = std::move(name);
            return true;
        }
        const int err = errno;
        disarm_temp(temp_slot_);
        if (err != EEXIST) {
            reason = cannot_write(err);
            return false;
        }
    }
    reason = cannot_write(EEXIST);
    return false;
}

bool OutputFile::write(std::string_view bytes) {
    if (error_ != 0 || fd_ < 0) return false;
    if (!buffer_) buffer_ = std::make_unique<char[]>(kBufferSize);
    if (bytes.size() >= kBufferSize - used_) {
        if (flush() != 0) return false;
        if (bytes.size() >= kBufferSize) {
            error_ = write_all(fd_, bytes);
            return error_ == 0;
        }
    }
    std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
    return true;
}

int OutputFile::flush() {
    if (error_ == 0 && used_ > 0 && fd_ >= 0) error_ = write_all(fd_, std::string_view(buffer_.get(), used_));
    used_ = 0;
    return error_;
}

void OutputFile::close_descriptor() {
    if (fd_ >= 0 && !standard_output_) ::close(fd_);
    fd_ = -1;
}

bool OutputFile::commit(std::string& reason) { return commit_as(path_, reason); }

bool OutputFile::commit_as(const std::string& name, std::string& reason) {
    if (fd_ >= 0) {
        int err = flush();
        // A file of its own is synced; a device or a FIFO may not sync
        // (EINVAL), and what counts there is that it took the bytes.
        if (err == 0 && !temp_.empty() && options_.sync && ::fsync(fd_) != 0) err = errno;
        if (err == 0 && !standard_output_ && ::close(fd_) != 0 && errno != EINTR) err = errno;
        if (!standard_output_) fd_ = -1;
        if (err != 0) {
            error_ = err;
            discard();
            reason = cannot_write(err);
            return false;
        }
    } else if (error_ != 0) {
        reason = cannot_write(error_);
        return false;
    }
    if (temp_.empty()) return true;  // in place, or Live: the name is its already
    if (const auto data_file = data_file_at(name.c_str())) {
        reason = refused(name, *data_file);
        return false;
    }
    return take_name(name, reason);
}

bool OutputFile::take_name(const std::string& name, std::string& reason) {
    int r;
    if (options_.replace) {
        r = ::rename(temp_.c_str(), name.c_str());
    } else {
        r = ::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE);
        // A file system that cannot refuse to replace: a hard link is never
        // made over a name that is there.
        if (r != 0 && (errno == EINVAL || errno == ENOSYS) && (r = ::link(temp_.c_str(), name.c_str())) == 0)
            ::unlink(temp_.c_str());
    }
    if (r != 0) {
        reason = cannot_write(errno, name);
        return false;
    }
    temp_.clear();
    disarm_temp(temp_slot_);
    if (options_.sync && options_.kind == Kind::Whole) sync_folder_of(name);
    path_ = name;
    return true;
}

int OutputFile::release() {
    flush();
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void OutputFile::discard() {
    close_descriptor();
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
    disarm_temp(temp_slot_);
    used_ = 0;
}

}  // namespace core
