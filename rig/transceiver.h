#pragma once
// The transceiver as the rest of the program sees it: its frequency and its
// mode, on request, in plain values. radio::Rig (rig/rig.h) is the one
// behind it, over hamlib, in the module karven-rig.so (rig/rig_module.h).

#include <functional>
#include <optional>
#include <string>

namespace radio {

inline constexpr int kNetRigctlModel = 2;  // hamlib's client of a rig server
inline constexpr int kTimeoutMs = 500;     // per exchange with the rig

struct Settings {
    std::string port;  // HOST:PORT of a rig server, or a serial device; "" for the model's default
    int model = kNetRigctlModel;
    int speed = 0;  // serial baud rate; 0 for the model's default
};

struct Model {
    int number;
    std::string maker;
    std::string name;
};

// The port as given, or "model N" when none was: what a report names.
inline std::string rig_label(const Settings& settings) {
    return settings.port.empty() ? "model " + std::to_string(settings.model) : settings.port;
}

class Transceiver {
public:
    virtual ~Transceiver() = default;
    // Opens the connection now (a request would open it too); false when
    // that fails.
    virtual bool open() = 0;
    // The frequency of the current VFO in Hz.
    virtual std::optional<double> frequency_hz() = 0;
    // hamlib's name of the current mode: USB, LSB, CW, CWR, FM, AM, RTTY,
    // PKTUSB...
    virtual std::optional<std::string> mode() = 0;
    virtual const std::string& label() const = 0;
    // Why the last request gave nothing ("rig 127.0.0.1:4532: cannot reach
    // the rig server: Connection refused"); "" when it was answered.
    virtual const std::string& failure() const = 0;
};

}  // namespace radio
