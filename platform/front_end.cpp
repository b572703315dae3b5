/*
 * The default outside wait sleeps in real time, then polls once for keys.
 */
#include "platform/front_end.h"

#include <chrono>
#include <thread>

namespace pc {

void FrontEnd::wait_outside(const FrameView& frame, std::uint32_t delay_ms, KeyQueue& keys) {
    std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
    poll(frame, keys, Polling::Once);
}

}  // namespace pc
