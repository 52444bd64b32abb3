// own
#include "appdir.h"
// std
#include <filesystem>

namespace platform {

namespace {

std::string &overrideDir()
{
    static std::string dir;
    return dir;
}

std::string withSlash(std::string dir)
{
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    return dir;
}

} // namespace

std::string ExecutableDir()
{
    if (!overrideDir().empty())
        return overrideDir();
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return "./";
    return withSlash(exe.parent_path().string());
}

void SetExecutableDir(const std::string &dir)
{
    overrideDir() = dir.empty() ? std::string() : withSlash(dir);
}

} // namespace platform
