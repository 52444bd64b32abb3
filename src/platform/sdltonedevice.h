#pragma once

// own
#include "tonedevice.h"
// Qt
#include <QLoggingCategory>
// std
#include <atomic>
#include <cstdint>
#include <string>

// Messages about the sound card ("quillomar.sound").
Q_DECLARE_LOGGING_CATEGORY(lcSound)

namespace platform {

// How SdlToneDevice opens the sound card. The defaults suit the program; tests choose a driver
// (SDL's "disk" one) and a buffer that suits it.
struct SdlToneOptions {
    // SDL audio driver name; empty lets SDL (or the SDL_AUDIODRIVER variable) choose.
    std::string driver;
    // Asked for; the card may give another rate (see sampleRate()).
    int sampleRate = 48000;
    // Frames per callback: small, so a new tone is heard at most a few ms late.
    int bufferFrames = 512;
};

// The sound card through SDL2's audio subsystem: a band-limited square wave at moderate volume,
// faded in and out over a few ms, whose pitch changes without a gap. Opened on construction and
// kept open until destruction; when no card opens it stays silent and warns once in lcSound.
class SdlToneDevice : public ToneDevice
{
public:
    explicit SdlToneDevice(const SdlToneOptions &options = SdlToneOptions());
    ~SdlToneDevice() override;

    SdlToneDevice(const SdlToneDevice &) = delete;
    SdlToneDevice &operator=(const SdlToneDevice &) = delete;

    // Frequency 0 is the same as stopTone(); frequencies are capped below half the sample rate.
    void startTone(uint16_t frequency) override;
    void stopTone() override;

    // Whether a card opened; the values below are what it gave (0 when it did not open).
    bool isOpen() const { return m_device != 0; }
    int sampleRate() const { return m_sampleRate; }
    int bufferFrames() const { return m_bufferFrames; }
    // The SDL_AudioFormat of the samples (always 32-bit float, mono).
    uint16_t format() const { return m_format; }
    // Frames handed to the card so far: the card's own clock. A change asked for now is heard
    // from this frame on (or one buffer later when the card is taking a buffer just then).
    uint64_t framesPlayed() const { return m_framesPlayed.load(std::memory_order_acquire); }

    // The peak level of a tone, as a fraction of full scale.
    static constexpr float peakLevel = 0.25f;
    // How long a tone takes to fade in or out.
    static constexpr double rampMilliseconds = 3.0;

private:
    static void audioCallback(void *userdata, uint8_t *stream, int length);
    void render(float *out, int frames);

    uint32_t m_device = 0; // SDL_AudioDeviceID; 0 when closed
    bool m_audioInitialised = false;
    int m_sampleRate = 0;
    int m_bufferFrames = 0;
    uint16_t m_format = 0;

    // Written by the GUI thread, read by SDL's audio thread: the tone to play, 0 for silence.
    std::atomic<uint32_t> m_requested{0};
    // Written by the audio thread.
    std::atomic<uint64_t> m_framesPlayed{0};

    // Owned by the audio thread.
    double m_phase = 0.0; // of the oscillator, in periods [0, 1)
    double m_playingFrequency = 0.0; // kept while a stopped tone fades out
    float m_amplitude = 0.0f;
    float m_rampStep = 0.0f; // amplitude change per frame while fading
};

} // namespace platform
