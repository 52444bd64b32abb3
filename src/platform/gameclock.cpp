// own
#include "gameclock.h"
// Qt
#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
// std
#include <chrono>

namespace platform {

namespace {

GameClock *installedClock = nullptr;

class RealTimer : public GameTimer
{
public:
    explicit RealTimer(std::function<void()> onTimeout)
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, std::move(onTimeout));
    }

    void setInterval(int milliseconds) override { m_timer.setInterval(milliseconds); }
    int interval() const override { return m_timer.interval(); }
    void setEnabled(bool enabled) override
    {
        if (enabled == m_timer.isActive())
            return;
        if (enabled)
            m_timer.start();
        else
            m_timer.stop();
    }
    bool enabled() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

} // namespace

GameClock &GameClock::current()
{
    static RealClock realClock;
    return installedClock ? *installedClock : realClock;
}

void GameClock::setCurrent(GameClock *clock)
{
    installedClock = clock;
}

uint32_t RealClock::tickCount()
{
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

int64_t RealClock::wallClockMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void RealClock::sleep(int milliseconds)
{
    if (milliseconds > 0)
        QThread::msleep(static_cast<unsigned long>(milliseconds));
}

void RealClock::processEvents()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

std::unique_ptr<GameTimer> RealClock::createTimer(std::function<void()> onTimeout)
{
    return std::make_unique<RealTimer>(std::move(onTimeout));
}

void RealClock::runAside(std::function<void()> work, std::function<void()> done, QObject *context)
{
    QPointer<QObject> guard(context);
    // The pool's threads are waited for when the program ends; done is then never called.
    (void)QtConcurrent::run([work = std::move(work), done = std::move(done), guard]() mutable {
        work();
        if (QCoreApplication *app = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(
                app,
                [done = std::move(done), guard] {
                    if (guard)
                        done();
                },
                Qt::QueuedConnection);
        }
    });
}

} // namespace platform
