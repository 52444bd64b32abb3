// own
#include "virtualclock.h"
// Qt
#include <QCoreApplication>
#include <QPointer>
// std
#include <algorithm>

namespace platform {

class VirtualClock::Timer : public GameTimer
{
public:
    Timer(VirtualClock &clock, std::function<void()> onTimeout)
        : m_clock(clock)
        , m_onTimeout(std::move(onTimeout))
    {
        m_clock.m_timers.push_back(this);
    }
    ~Timer() override
    {
        auto &timers = m_clock.m_timers;
        timers.erase(std::remove(timers.begin(), timers.end(), this), timers.end());
    }

    void setInterval(int milliseconds) override
    {
        m_interval = std::max(milliseconds, 0);
        if (m_enabled)
            m_due = m_clock.m_now + static_cast<uint32_t>(m_interval);
    }
    int interval() const override { return m_interval; }
    void setEnabled(bool enabled) override
    {
        if (enabled == m_enabled)
            return;
        m_enabled = enabled;
        if (enabled)
            m_due = m_clock.m_now + static_cast<uint32_t>(m_interval);
    }
    bool enabled() const override { return m_enabled; }

    bool due(uint32_t now) const { return m_enabled && !m_firing && m_due <= now; }
    uint32_t dueMoment() const { return m_due; }
    bool pending() const { return m_enabled && !m_firing; }

    void fire()
    {
        // Like Qt's timers (and the system timers they stand for): ticks missed while the
        // thread was blocked are not made up, and a timer does not tick inside its own handler.
        m_due += static_cast<uint32_t>(std::max(m_interval, 1));
        if (m_due <= m_clock.m_now)
            m_due = m_clock.m_now + static_cast<uint32_t>(std::max(m_interval, 1));
        m_firing = true;
        struct Reset {
            bool &flag;
            ~Reset() { flag = false; }
        } reset{m_firing};
        m_onTimeout();
    }

private:
    VirtualClock &m_clock;
    std::function<void()> m_onTimeout;
    int m_interval = 1000;
    bool m_enabled = false;
    bool m_firing = false;
    uint32_t m_due = 0;
};

VirtualClock::VirtualClock() = default;

VirtualClock::~VirtualClock()
{
    if (&GameClock::current() == this)
        GameClock::setCurrent(nullptr);
}

void VirtualClock::sleep(int milliseconds)
{
    if (milliseconds > 0)
        m_now += static_cast<uint32_t>(milliseconds);
}

std::unique_ptr<GameTimer> VirtualClock::createTimer(std::function<void()> onTimeout)
{
    return std::make_unique<Timer>(*this, std::move(onTimeout));
}

void VirtualClock::at(uint32_t moment, std::function<void()> input)
{
    m_inputs.emplace(std::make_pair(moment, m_sequence++), std::move(input));
}

bool VirtualClock::dispatchDue(uint32_t limit)
{
    bool fired = false;
    for (;;) {
        // The earliest due event first, inputs before ticks at the same moment.
        const uint32_t upTo = std::min(m_now, limit);
        auto input = m_inputs.begin();
        const bool inputDue = input != m_inputs.end() && input->first.first <= upTo;
        Timer *timer = nullptr;
        for (Timer *t : m_timers) {
            if (t->due(upTo) && (!timer || t->dueMoment() < timer->dueMoment()))
                timer = t;
        }
        if (inputDue && (!timer || input->first.first <= timer->dueMoment())) {
            auto run = std::move(input->second);
            m_inputs.erase(input);
            run();
        } else if (timer) {
            timer->fire();
        } else {
            return fired;
        }
        fired = true;
    }
}

void VirtualClock::processEvents()
{
    dispatch(m_now);
}

void VirtualClock::dispatch(uint32_t limit)
{
    ++m_dispatches;
    if (QCoreApplication::instance())
        QCoreApplication::sendPostedEvents();
    dispatchDue(limit);
}

bool VirtualClock::nextMoment(uint32_t &moment) const
{
    bool found = false;
    if (!m_inputs.empty()) {
        moment = m_inputs.begin()->first.first;
        found = true;
    }
    for (const Timer *t : m_timers) {
        if (t->pending() && (!found || t->dueMoment() < moment)) {
            moment = t->dueMoment();
            found = true;
        }
    }
    return found;
}

bool VirtualClock::runUntil(const std::function<bool()> &done, uint32_t limit)
{
    const uint32_t end = m_now + limit;
    if (done && done())
        return true;
    for (;;) {
        // The idle loop serves what is due up to its end; a handler that overran it has
        // dispatched what fell due meanwhile itself.
        dispatch(end);
        if (done && done())
            return true;
        uint32_t moment = 0;
        if (!nextMoment(moment) || moment > end) {
            m_now = std::max(m_now, end);
            return false;
        }
        m_now = std::max(m_now, moment);
    }
}

void VirtualClock::runFor(uint32_t duration)
{
    runUntil({}, duration);
}

void VirtualClock::runAside(std::function<void()> work, std::function<void()> done, QObject *context)
{
    QPointer<QObject> guard(context);
    work();
    if (guard)
        done();
}

} // namespace platform
