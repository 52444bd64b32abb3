#pragma once

namespace platform {

// Start-up timing for whoever tunes it: with QUILLOMAR_STARTUP_TRACE set in the environment,
// each mark prints on stderr the milliseconds since the program's start and the processor time
// it has used; without it a mark costs one test of a flag.
void StartupMark(const char *what);

} // namespace platform
