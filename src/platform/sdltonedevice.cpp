// own
#include "runtimelibraries.h"
#include "sdltonedevice.h"
// third-party
#include <SDL.h>
// std
#include <algorithm>
#include <dlfcn.h>
#include <type_traits>

Q_LOGGING_CATEGORY(lcSound, "quillomar.sound")

namespace platform {

namespace {

// The correction that rounds off a step of the naive square wave (PolyBLEP): t is the phase
// measured from the step, dt the phase advance per sample. Non-zero only within one sample of
// the step, which takes away most of the aliasing the sharp edge would make.
double polyBlep(double t, double dt)
{
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

// SDL2 is loaded when the first tone is asked for, not at start-up: with its sound servers'
// libraries it is a large part of what the program would otherwise load before its first window.
struct Sdl {
    decltype(&::SDL_SetHint) SetHint = nullptr;
    decltype(&::SDL_SetHintWithPriority) SetHintWithPriority = nullptr;
    decltype(&::SDL_ResetHint) ResetHint = nullptr;
    decltype(&::SDL_InitSubSystem) InitSubSystem = nullptr;
    decltype(&::SDL_QuitSubSystem) QuitSubSystem = nullptr;
    decltype(&::SDL_GetError) GetError = nullptr;
    decltype(&::SDL_OpenAudioDevice) OpenAudioDevice = nullptr;
    decltype(&::SDL_PauseAudioDevice) PauseAudioDevice = nullptr;
    decltype(&::SDL_CloseAudioDevice) CloseAudioDevice = nullptr;
    bool loaded = false;
};

const Sdl &sdl()
{
    static const Sdl functions = [] {
        Sdl f;
        void *library = dlopen(Sdl2Library.soname, RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            qCWarning(lcSound) << "No sound: SDL2 could not be loaded:" << dlerror();
            return f;
        }
        auto load = [library](auto &function, const char *name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(library, name));
            return function != nullptr;
        };
        f.loaded = load(f.SetHint, "SDL_SetHint") && load(f.SetHintWithPriority, "SDL_SetHintWithPriority")
            && load(f.ResetHint, "SDL_ResetHint") && load(f.InitSubSystem, "SDL_InitSubSystem")
            && load(f.QuitSubSystem, "SDL_QuitSubSystem") && load(f.GetError, "SDL_GetError")
            && load(f.OpenAudioDevice, "SDL_OpenAudioDevice") && load(f.PauseAudioDevice, "SDL_PauseAudioDevice")
            && load(f.CloseAudioDevice, "SDL_CloseAudioDevice");
        if (!f.loaded)
            qCWarning(lcSound) << "No sound: SDL2 lacks a function it should have";
        return f;
    }();
    return functions;
}

} // namespace

SdlToneDevice::SdlToneDevice(const SdlToneOptions &options)
{
    const Sdl &SDL = sdl();
    if (!SDL.loaded)
        return;
    // The program's windows and signals are Qt's; SDL only plays sound.
    SDL.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (!options.driver.empty())
        SDL.SetHintWithPriority(SDL_HINT_AUDIODRIVER, options.driver.c_str(), SDL_HINT_OVERRIDE);
    const bool initialised = SDL.InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (!options.driver.empty())
        SDL.ResetHint(SDL_HINT_AUDIODRIVER);
    if (!initialised) {
        qCWarning(lcSound) << "No sound: the audio system did not start:" << SDL.GetError();
        return;
    }
    m_audioInitialised = true;

    SDL_AudioSpec desired{};
    desired.freq = options.sampleRate;
    desired.format = AUDIO_F32SYS;
    desired.channels = 1;
    desired.samples = static_cast<Uint16>(options.bufferFrames);
    desired.callback = &SdlToneDevice::audioCallback;
    desired.userdata = this;
    SDL_AudioSpec obtained{};
    m_device = SDL.OpenAudioDevice(nullptr, 0, &desired, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (m_device == 0) {
        qCWarning(lcSound) << "No sound: no audio device opened:" << SDL.GetError();
        SDL.QuitSubSystem(SDL_INIT_AUDIO);
        m_audioInitialised = false;
        return;
    }
    m_sampleRate = obtained.freq;
    m_bufferFrames = obtained.samples;
    m_format = obtained.format;
    m_rampStep = static_cast<float>(peakLevel / (rampMilliseconds * 0.001 * m_sampleRate));
    // The device plays silence until a tone is asked for; it is never paused again.
    SDL.PauseAudioDevice(m_device, 0);
}

SdlToneDevice::~SdlToneDevice()
{
    const Sdl &SDL = sdl();
    if (m_device != 0)
        SDL.CloseAudioDevice(m_device); // waits for the audio thread to finish
    if (m_audioInitialised)
        SDL.QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlToneDevice::startTone(uint16_t frequency)
{
    m_requested.store(frequency, std::memory_order_relaxed);
}

void SdlToneDevice::stopTone()
{
    m_requested.store(0, std::memory_order_relaxed);
}

void SdlToneDevice::audioCallback(void *userdata, uint8_t *stream, int length)
{
    auto *device = static_cast<SdlToneDevice *>(userdata);
    // Mono 32-bit float, as opened.
    device->render(reinterpret_cast<float *>(stream), length / static_cast<int>(sizeof(float)));
}

void SdlToneDevice::render(float *out, int frames)
{
    const uint32_t requested = m_requested.load(std::memory_order_relaxed);
    // A new pitch takes over at once, from the current phase: no gap and no step.
    if (requested != 0)
        m_playingFrequency = std::min<double>(requested, 0.45 * m_sampleRate);
    const float target = requested != 0 ? peakLevel : 0.0f;
    const double dt = m_playingFrequency / m_sampleRate;

    for (int i = 0; i < frames; ++i) {
        if (m_amplitude < target)
            m_amplitude = std::min(target, m_amplitude + m_rampStep);
        else if (m_amplitude > target)
            m_amplitude = std::max(target, m_amplitude - m_rampStep);

        if (m_amplitude <= 0.0f) {
            // Silent: the next tone starts at the beginning of a period.
            m_phase = 0.0;
            out[i] = 0.0f;
            continue;
        }

        double halfPhase = m_phase + 0.5;
        if (halfPhase >= 1.0)
            halfPhase -= 1.0;
        const double value = (m_phase < 0.5 ? 1.0 : -1.0) + polyBlep(m_phase, dt) - polyBlep(halfPhase, dt);
        out[i] = static_cast<float>(m_amplitude * value);

        m_phase += dt;
        if (m_phase >= 1.0)
            m_phase -= 1.0;
    }
    m_framesPlayed.fetch_add(static_cast<uint64_t>(frames), std::memory_order_release);
}

} // namespace platform
