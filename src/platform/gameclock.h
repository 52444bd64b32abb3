#pragma once

// std
#include <cstdint>
#include <functional>
#include <memory>

class QObject;

namespace platform {

// A repeating timer of the game (the one-second timers of the main window). It ticks as an
// event: only while the event loop runs or pending events are dispatched.
class GameTimer
{
public:
    virtual ~GameTimer() = default;
    // Changing the interval of a running timer starts its period anew.
    virtual void setInterval(int milliseconds) = 0;
    virtual int interval() const = 0;
    // Enabling a stopped timer starts its period; enabling a running one changes nothing.
    virtual void setEnabled(bool enabled) = 0;
    virtual bool enabled() const = 0;
};

// Time, waiting and event dispatching for the game. The program uses the real clock, tests a
// virtual one in which waits take no real time.
class GameClock
{
public:
    virtual ~GameClock() = default;

    // Milliseconds since some fixed moment; wraps around.
    virtual uint32_t tickCount() = 0;
    // The date and time: milliseconds since 1970-01-01 00:00 UTC, what a game's history keeps.
    virtual int64_t wallClockMs() = 0;
    // Blocks for the given time without dispatching events.
    virtual void sleep(int milliseconds) = 0;
    // Dispatches the pending events (input, timer ticks, painting) and returns.
    virtual void processEvents() = 0;
    // A new timer, stopped, that calls onTimeout at each tick.
    virtual std::unique_ptr<GameTimer> createTimer(std::function<void()> onTimeout) = 0;
    // Runs work that may block (a network call) away from the window's thread, then done on
    // the window's thread as an event, unless context is gone by then. work must not touch
    // the windows or the data modules.
    virtual void runAside(std::function<void()> work, std::function<void()> done, QObject *context) = 0;

    // The clock in use: the real one unless a test installed another.
    static GameClock &current();
    // Installs a clock (not owned); nullptr returns to the real clock.
    static void setCurrent(GameClock *clock);
};

// The real clock: the steady system clock and Qt's event loop.
class RealClock : public GameClock
{
public:
    uint32_t tickCount() override;
    int64_t wallClockMs() override;
    void sleep(int milliseconds) override;
    void processEvents() override;
    std::unique_ptr<GameTimer> createTimer(std::function<void()> onTimeout) override;
    void runAside(std::function<void()> work, std::function<void()> done, QObject *context) override;
};

} // namespace platform
