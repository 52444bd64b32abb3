#pragma once

// own
#include "gameclock.h"
// std
#include <functional>
#include <map>
#include <vector>

namespace platform {

// A clock for tests: sleeping advances virtual time at once, and timer ticks and scripted
// inputs fire when events are dispatched at or after their moment, nested inside whatever
// wait dispatches them, as on the real event loop. A whole game runs in a moment.
class VirtualClock : public GameClock
{
public:
    VirtualClock();
    ~VirtualClock() override;

    uint32_t tickCount() override { return m_now; }
    // Moves on with the virtual time from the moment setWallClock set (by default Monday
    // 2 September 2024, 09:00 UTC).
    int64_t wallClockMs() override { return m_wallStart + m_now; }
    // The date and time wallClockMs() answers now (milliseconds since 1970 UTC).
    void setWallClock(int64_t msSinceEpoch) { m_wallStart = msSinceEpoch - m_now; }
    void sleep(int milliseconds) override;
    void processEvents() override;
    std::unique_ptr<GameTimer> createTimer(std::function<void()> onTimeout) override;
    // Runs work and then done at once, in virtual time no time at all.
    void runAside(std::function<void()> work, std::function<void()> done, QObject *context) override;

    uint32_t now() const { return m_now; }
    // Runs input (a click, a key, a settings change) at the first dispatch at or after the
    // moment; inputs due at the same moment run in the order they were placed.
    void at(uint32_t moment, std::function<void()> input);
    void after(uint32_t delay, std::function<void()> input) { at(m_now + delay, std::move(input)); }
    // The idle event loop: moves time forward to each due tick or input in turn and fires it,
    // up to now + duration.
    void runFor(uint32_t duration);
    // As runFor, but stops as soon as done() holds after a dispatch; false if it never did.
    bool runUntil(const std::function<bool()> &done, uint32_t limit);
    // Number of processEvents calls so far (the pumps of the game's sequences).
    int dispatchCount() const { return m_dispatches; }

private:
    class Timer;
    friend class Timer;

    // Fires everything due at the current moment, but nothing due after limit; returns
    // whether anything fired.
    bool dispatchDue(uint32_t limit);
    void dispatch(uint32_t limit);
    // The moment of the next tick or input, or false when nothing is pending.
    bool nextMoment(uint32_t &moment) const;

    uint32_t m_now = 0;
    int64_t m_wallStart = 1725267600000; // 2024-09-02 09:00 UTC
    int m_dispatches = 0;
    uint64_t m_sequence = 0;
    std::multimap<std::pair<uint32_t, uint64_t>, std::function<void()>> m_inputs;
    std::vector<Timer *> m_timers;
};

} // namespace platform
