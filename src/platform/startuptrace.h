#pragma once

namespace platform {

// Start-up timing for whoever tunes it: with QUILLOMAR_STARTUP_TRACE set in the environment,
// each mark prints "startup <ms> <what>" on stderr, counted from the program's start; without
// it a mark costs one test of a flag.
void StartupMark(const char *what);

} // namespace platform
