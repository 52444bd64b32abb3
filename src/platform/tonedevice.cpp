// own
#include "tonedevice.h"
#include "sdltonedevice.h"
// std
#include <atomic>

namespace platform {

namespace {

std::atomic<ToneDevice *> installedDevice{nullptr};

} // namespace

ToneDevice &ToneDevice::current()
{
    if (ToneDevice *device = installedDevice.load())
        return *device;
    // Opened on first use and kept open for the rest of the program; silent without a card.
    static SdlToneDevice soundCard;
    return soundCard;
}

void ToneDevice::setCurrent(ToneDevice *device)
{
    installedDevice.store(device);
}

} // namespace platform
