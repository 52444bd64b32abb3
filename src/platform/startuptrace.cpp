// own
#include "startuptrace.h"
// Qt
#include <QElapsedTimer>
// std
#include <cstdio>
#include <cstdlib>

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
    if (trace.on)
        std::fprintf(stderr, "startup %7.1f %s\n", static_cast<double>(trace.clock.nsecsElapsed()) / 1e6, what);
}

} // namespace platform
