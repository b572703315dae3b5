#pragma once
// The transceiver, read over its CAT line through hamlib: its frequency and
// its mode, on request. Every exchange gives up after a short timeout, so a
// request never blocks for long; after a failure the connection is dropped
// and the next request opens it again. A failure is reported in one line
// (the port and hamlib's reason) once per episode: the first request that
// fails after a working one, or after the start, reports; the next ones stay
// quiet until the rig has answered again.
//
// Nothing here includes hamlib in its header: the rest of the program sees
// plain values.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace radio {

inline constexpr int kNetRigctlModel = 2;  // hamlib's client of a rig server
inline constexpr int kTimeoutMs = 500;     // per exchange with the rig

struct Settings {
    std::string port;  // HOST:PORT of a rig server, or a serial device; "" for the model's default
    int model = kNetRigctlModel;
    int speed = 0;     // serial baud rate; 0 for the model's default
};

struct Model {
    int number;
    std::string maker;
    std::string name;
};

// Every model hamlib knows, by number.
std::vector<Model> models();
bool model_known(int number);

// Gets one line without its line end, e.g. "karven: rig ...: IO error".
using Reporter = std::function<void(const std::string&)>;
void report_to_stderr(const std::string& line);

class Rig {
public:
    explicit Rig(Settings settings, Reporter report = report_to_stderr);
    ~Rig();
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    // Opens the connection now (a request would open it too); false when
    // that fails.
    bool open();
    // The frequency of the current VFO in Hz.
    std::optional<double> frequency_hz();
    // hamlib's name of the current mode: USB, LSB, CW, CWR, FM, AM, RTTY,
    // PKTUSB...
    std::optional<std::string> mode();

    // The port as given, or "model N" when none was.
    const std::string& label() const { return label_; }

private:
    struct Handle;
    bool ensure_open();
    void failed(const char* what, int code);

    Settings settings_;
    Reporter report_;
    std::string label_;
    std::unique_ptr<Handle> handle_;  // null while not connected
    bool failing_ = false;  // an episode of failures is going on (reported)
};

}  // namespace radio
