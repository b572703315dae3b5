#pragma once
// The speaker through an SDL audio device: 48 kHz, mono, signed 16-bit,
// played by a TonePlayer from the audio thread.

#include <SDL.h>

#include <cstdint>
#include <memory>

#include "platform/tone_player.h"

namespace pc::sdl {

class SpeakerDevice {
public:
    static constexpr int kRateHz = 48000;

    // Opens the default output device; nullptr (no sound) when there is
    // none. Needs SDL's audio subsystem up.
    static std::unique_ptr<SpeakerDevice> open();
    ~SpeakerDevice();
    SpeakerDevice(const SpeakerDevice&) = delete;
    SpeakerDevice& operator=(const SpeakerDevice&) = delete;

    void set_tone(std::uint64_t at_ms, std::uint32_t freq_hz);
    // Milliseconds of sound still to be rendered before the last change
    // scheduled has been reached.
    std::uint32_t pending_ms() const;

private:
    SpeakerDevice() : player_(TonePlayer::Settings{}) {}
    static void SDLCALL fill(void* self, Uint8* stream, int len);

    SDL_AudioDeviceID device_ = 0;
    TonePlayer player_;
};

}  // namespace pc::sdl
