#pragma once
// The transceiver, read over its CAT line through hamlib: its frequency and
// its mode, on request. Every exchange gives up after a short timeout
// (kTimeoutMs, in wall-clock time with a rig server however slowly it gives
// its answer; opening a connection kOpenLimitMs at most), so a request
// never blocks for long; after a failure the connection is dropped
// and the next request opens it again. A failure is reported in one line
// (the port and hamlib's reason) once per episode: the first request that
// fails after a working one, or after the start, reports; the next ones stay
// quiet until the rig has answered again. failure() says why for every
// request that failed, until one is answered.
//
// Nothing here includes hamlib in its header. The program reaches it only
// through the module karven-rig.so (rig/rig_module.h), as a Transceiver.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "rig/transceiver.h"

namespace radio {

// The frequencies a rig's answer may give; any other is a failed exchange.
inline constexpr double kLowestHz = 1e3;
inline constexpr double kHighestHz = 300e9;

// Opening a connection to a rig server is several exchanges: held to this
// in all, in wall-clock time.
inline constexpr int kOpenLimitMs = 4 * kTimeoutMs;

// Every model hamlib knows, by number.
std::vector<Model> models();
bool model_known(int number);

// Gets one line without its line end, e.g. "karven: rig ...: IO error".
using Reporter = std::function<void(const std::string&)>;
void report_to_stderr(const std::string& line);

struct Peer;  // the rig server's address (rig.cpp)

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
    const std::string& failure() const override { return failure_; }

private:
    struct Handle;
    class Watchdog;
    bool ensure_open();
    // A hamlib call to the rig server, held to `limit` in wall-clock time.
    template <class Call>
    int exchange(std::chrono::milliseconds limit, Call&& call);
    void failed(const char* what, int code);
    void failed(const char* what, const std::string& reason);
    // The request failed: failure_ says why, the report once an episode.
    void fail(std::string why);
    // It was answered: the episode is over.
    void answered();

    Settings settings_;
    Reporter report_;
    std::string label_;
    std::unique_ptr<Handle> handle_;  // null while not connected
    std::unique_ptr<Peer> server_;    // the rig server's address, once reached
    std::unique_ptr<Watchdog> watchdog_;
    bool failing_ = false;  // an episode of failures is going on (reported)
    std::string failure_;   // of the last request, "" when it was answered
};

}  // namespace radio
