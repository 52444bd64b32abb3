#pragma once

// std
#include <cstdint>

namespace platform {

// The speaker the sound effects play on: a continuous pure tone that goes on until the next
// startTone (which changes the pitch without a gap) or stopTone. Both return at once; the
// length of a tone is the time the caller waits between the calls.
class ToneDevice
{
public:
    virtual ~ToneDevice() = default;
    virtual void startTone(uint16_t frequency) = 0;
    virtual void stopTone() = 0;

    // The device in use: the sound card through SDL2, opened on first use, or a silent
    // device when there is no sound card; a test may install its own.
    static ToneDevice &current();
    // Installs a device (not owned); nullptr returns to the sound card.
    static void setCurrent(ToneDevice *device);
};

// A device that makes no sound.
class SilentToneDevice : public ToneDevice
{
public:
    void startTone(uint16_t) override { }
    void stopTone() override { }
};

} // namespace platform
