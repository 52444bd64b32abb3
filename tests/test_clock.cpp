// The virtual clock that tests play the game on: ticks and inputs fire inside dispatches.

// own
#include "platform/virtualclock.h"
// Qt
#include <QCoreApplication>
#include <QEventLoop>
#include <QThreadPool>
#include <QTimer>
// third-party
#include <gtest/gtest.h>
// std
#include <future>
#include <memory>
#include <thread>
#include <vector>

using platform::VirtualClock;

namespace {

TEST(VirtualClockTest, timerTicksOnlyWhenEventsAreDispatched)
{
    VirtualClock clock;
    std::vector<uint32_t> ticks;
    auto timer = clock.createTimer([&] { ticks.push_back(clock.now()); });
    timer->setInterval(1000);
    timer->setEnabled(true);
    clock.sleep(2500);
    EXPECT_TRUE(ticks.empty()) << "a blocked thread sees no ticks";
    clock.processEvents();
    EXPECT_EQ(ticks, (std::vector<uint32_t>{2500})) << "an overdue tick arrives once, at the next dispatch";
    clock.runFor(1000);
    EXPECT_EQ(ticks, (std::vector<uint32_t>{2500, 3500}));
}

TEST(VirtualClockTest, enablingARunningTimerKeepsItsPeriodButANewIntervalRestartsIt)
{
    VirtualClock clock;
    std::vector<uint32_t> ticks;
    auto timer = clock.createTimer([&] { ticks.push_back(clock.now()); });
    timer->setInterval(1000);
    timer->setEnabled(true);
    clock.runFor(600);
    timer->setEnabled(true);
    clock.runFor(500);
    EXPECT_EQ(ticks, (std::vector<uint32_t>{1000}));
    timer->setInterval(1000);
    clock.runFor(999);
    EXPECT_EQ(ticks.size(), 1u);
    clock.runFor(1);
    EXPECT_EQ(ticks.back(), 2100u);
    timer->setEnabled(false);
    clock.runFor(5000);
    EXPECT_EQ(ticks.size(), 2u);
}

TEST(VirtualClockTest, aTimerDoesNotTickInsideItsOwnHandler)
{
    VirtualClock clock;
    int depth = 0, deepest = 0, ticks = 0;
    std::unique_ptr<platform::GameTimer> timer;
    timer = clock.createTimer([&] {
        ++ticks;
        deepest = std::max(deepest, ++depth);
        for (int i = 0; i < 300; ++i) { // a 3 s wait that dispatches, as the game's waits do
            clock.sleep(10);
            clock.processEvents();
        }
        --depth;
    });
    timer->setInterval(1000);
    timer->setEnabled(true);
    clock.runFor(1000);
    EXPECT_EQ(deepest, 1);
    EXPECT_EQ(ticks, 1);
}

TEST(VirtualClockTest, inputsRunInTimeOrderAndInPlacementOrderAtOneMoment)
{
    VirtualClock clock;
    std::vector<int> order;
    clock.at(50, [&] { order.push_back(2); });
    clock.at(10, [&] { order.push_back(1); });
    clock.at(50, [&] { order.push_back(3); });
    clock.at(90, [&] { order.push_back(4); });
    EXPECT_TRUE(clock.runUntil([&] { return order.size() == 3; }, 1000));
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(clock.now(), 50u);
    EXPECT_FALSE(clock.runUntil([] { return false; }, 100));
    EXPECT_EQ(clock.now(), 150u);
    EXPECT_EQ(order.back(), 4);
}

TEST(VirtualClockTest, installedClockIsTheGamesClockUntilItGoes)
{
    {
        VirtualClock clock;
        platform::GameClock::setCurrent(&clock);
        clock.sleep(1234);
        EXPECT_EQ(platform::GameClock::current().tickCount(), 1234u);
    }
    EXPECT_NE(dynamic_cast<platform::RealClock *>(&platform::GameClock::current()), nullptr);
}

// The real clock runs blocking work (asking a server whether it answers) off the window's
// thread; what follows runs on the window's thread as an event, and not at all once the window
// that asked is gone.
TEST(RealClockTest, asideWorkRunsOnAnotherThreadAndWhatFollowsOnTheEventLoop)
{
    int argc = 1;
    char name[] = "test_clock";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    platform::RealClock clock;

    QObject window;
    std::thread::id workThread, doneThread;
    QEventLoop loop;
    clock.runAside([&] { workThread = std::this_thread::get_id(); },
                   [&] {
                       doneThread = std::this_thread::get_id();
                       loop.quit();
                   },
                   &window);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit); // a bound for a broken build only
    loop.exec();
    EXPECT_NE(workThread, std::thread::id());
    EXPECT_NE(workThread, std::this_thread::get_id());
    EXPECT_EQ(doneThread, std::this_thread::get_id());

    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    bool called = false;
    auto gone = std::make_unique<QObject>();
    clock.runAside([released] { released.wait(); }, [&] { called = true; }, gone.get());
    gone.reset();
    release.set_value();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}

} // namespace
