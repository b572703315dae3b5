#include "platform/sdl/sdl_audio.h"

namespace pc::sdl {

std::unique_ptr<SpeakerDevice> SpeakerDevice::open() {
    std::unique_ptr<SpeakerDevice> speaker(new SpeakerDevice());
    SDL_AudioSpec want{};
    want.freq = kRateHz;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    // 10 ms a buffer: fine enough steps for the latency of TonePlayer, and a
    // whole number of milliseconds, so devices that pace themselves by a
    // millisecond timer keep time.
    want.samples = 480;
    want.callback = &SpeakerDevice::fill;
    want.userdata = speaker.get();
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts if the device wants another format,
    // so the samples keep the rate the tones are counted in.
    speaker->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (speaker->device_ == 0) return nullptr;
    SDL_PauseAudioDevice(speaker->device_, 0);
    return speaker;
}

SpeakerDevice::~SpeakerDevice() {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
}

void SDLCALL SpeakerDevice::fill(void* self, Uint8* stream, int len) {
    auto* speaker = static_cast<SpeakerDevice*>(self);
    speaker->player_.render(reinterpret_cast<std::int16_t*>(stream),
                            static_cast<std::size_t>(len) / sizeof(std::int16_t));
}

void SpeakerDevice::set_tone(std::uint64_t at_ms, std::uint32_t freq_hz) {
    SDL_LockAudioDevice(device_);
    player_.schedule(at_ms, freq_hz);
    SDL_UnlockAudioDevice(device_);
}

std::uint32_t SpeakerDevice::pending_ms() const {
    SDL_LockAudioDevice(device_);
    const std::uint64_t left = player_.settled_at() - player_.rendered();
    SDL_UnlockAudioDevice(device_);
    return static_cast<std::uint32_t>(left * 1000u / kRateHz);
}

}  // namespace pc::sdl

namespace pc::sdl {

namespace {

// Keeps SDL's audio subsystem up as long as the device is open.
class AudioOnlySpeaker final : public Speaker {
public:
    explicit AudioOnlySpeaker(std::unique_ptr<SpeakerDevice> device) : device_(std::move(device)) {}
    ~AudioOnlySpeaker() override {
        device_.reset();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        SDL_Quit();
    }
    AudioOnlySpeaker(const AudioOnlySpeaker&) = delete;
    AudioOnlySpeaker& operator=(const AudioOnlySpeaker&) = delete;
    void set_tone(std::uint64_t at_ms, std::uint32_t freq_hz) override { device_->set_tone(at_ms, freq_hz); }
    std::uint32_t pending_ms() const override { return device_->pending_ms(); }

private:
    std::unique_ptr<SpeakerDevice> device_;
};

}  // namespace

std::unique_ptr<Speaker> open_audio_speaker() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(0) != 0) return nullptr;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        SDL_Quit();
        return nullptr;
    }
    std::unique_ptr<SpeakerDevice> device = SpeakerDevice::open();
    if (!device) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        SDL_Quit();
        return nullptr;
    }
    return std::make_unique<AudioOnlySpeaker>(std::move(device));
}

}  // namespace pc::sdl
