// own
#include "startuptrace.h"
// Qt
#include <QElapsedTimer>
// std
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace platform {

namespace {

struct Trace {
    Trace()
        : on(std::getenv("QUILLOMAR_STARTUP_TRACE") != nullptr)
    {
        clock.start();
    }
    bool on;
    QElapsedTimer clock;
};

// Started while the program's statics are made, before main.
Trace trace;

} // namespace

void StartupMark(const char *what)
{
    if (!trace.on)
        return;
    // The processor time beside the wall time: on a busy machine the two part ways.
    timespec cpu{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    std::fprintf(stderr, "startup %7.1f ms, processor %7.1f ms: %s\n",
                 static_cast<double>(trace.clock.nsecsElapsed()) / 1e6,
                 static_cast<double>(cpu.tv_sec) * 1e3 + static_cast<double>(cpu.tv_nsec) / 1e6, what);
}

} // namespace platform
