#pragma once

// std
#include <string>

namespace platform {

// The folder of the running executable, with a trailing '/'. The databases live there.
std::string ExecutableDir();

// Makes ExecutableDir() answer dir instead (tests put their files in a temporary folder);
// an empty dir restores the executable's folder.
void SetExecutableDir(const std::string &dir);

} // namespace platform
