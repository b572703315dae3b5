#pragma once
// The transceiver, read over its CAT line through hamlib: its frequency and
// its mode, on request. Every exchange gives up after a short timeout, so a
// request never blocks for long; after a failure the connection is dropped
// and the next request opens it again. A failure is reported in one line
// (the port and hamlib's reason) once per episode: the first request that
// fails after a working one, or after the start, reports; the next ones stay
// quiet until the rig has answered again.
//
// Nothing here includes hamlib in its header. The program reaches it only
// through the module karven-rig.so (rig/rig_module.h), as a Transceiver.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "rig/transceiver.h"

namespace radio {

// Every model hamlib knows, by number.
std::vector<Model> models();
bool model_known(int number);

// Gets one line without its line end, e.g. "karven: rig ...: IO error".
using Reporter = std::function<void(const std::string&)>;
void report_to_stderr(const std::string& line);

class Rig final : public Transceiver {
public:
    explicit Rig(Settings settings, Reporter report = report_to_stderr);
    ~Rig() override;
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    bool open() override;
    std::optional<double> frequency_hz() override;
    std::optional<std::string> mode() override;
    const std::string& label() const override { return label_; }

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
