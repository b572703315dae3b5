#pragma once
// A sound device for the PC speaker, for a front end that has no sound of
// its own: the square wave of freq_hz (0: silence) from the program's clock
// time at_ms on.

#include <cstdint>

namespace pc {

class Speaker {
public:
    virtual ~Speaker() = default;
    virtual void set_tone(std::uint64_t at_ms, std::uint32_t freq_hz) = 0;
    // Milliseconds of sound still to be played before the last change set
    // has been reached.
    virtual std::uint32_t pending_ms() const = 0;
};

}  // namespace pc
