#pragma once
// The speaker through an SDL audio device: 48 kHz, mono, signed 16-bit,
// played by a TonePlayer from the audio thread.

#include <SDL.h>

#include <cstdint>
#include <memory>

#include "platform/speaker.h"
#include "platform/tone_player.h"

namespace pc::sdl {

class SpeakerDevice final : public Speaker {
public:
    static constexpr int kRateHz = 48000;

    // Opens the default output device; nullptr (no sound) when there is
    // none. Needs SDL's audio subsystem up.
    static std::unique_ptr<SpeakerDevice> open();
    ~SpeakerDevice() override;
    SpeakerDevice(const SpeakerDevice&) = delete;
    SpeakerDevice& operator=(const SpeakerDevice&) = delete;

    void set_tone(std::uint64_t at_ms, std::uint32_t freq_hz) override;
    // Milliseconds of sound still to be rendered before the last change
    // scheduled has been reached.
    std::uint32_t pending_ms() const override;

private:
    SpeakerDevice() : player_(TonePlayer::Settings{}) {}
    static void SDLCALL fill(void* self, Uint8* stream, int len);

    SDL_AudioDeviceID device_ = 0;
    TonePlayer player_;
};

// The speaker for a front end without SDL (the terminal): SDL's audio
// subsystem alone, no video. nullptr when there is no audio device.
std::unique_ptr<Speaker> open_audio_speaker();

}  // namespace pc::sdl
