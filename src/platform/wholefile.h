#pragma once

// Files written whole or not at all. The new content goes to a file beside the target, which is
// renamed over the target once it is complete and on the disk: a failure, a full disk or a kill
// part way never leaves half a file under the target's name, and a file that was there keeps its
// content until the new one takes its place (with its permissions).

// std
#include <functional>
#include <string>

namespace platform {

// Writes the bytes to APath; false when they could not be, with APath as it was and, in AWhy
// when given, why (Russian, for the user).
bool WriteWhole(const std::string &APath, const std::string &ABytes, std::string *AWhy = nullptr);

// The same for a writer that makes the file itself by its name (a library): AWrite writes the
// whole file at the temporary path it is given and says whether it could. A false from AWrite
// leaves AWhy to the caller.
bool WriteWholeThrough(const std::string &APath, const std::function<bool(const std::string &ATemporary)> &AWrite,
                       std::string *AWhy = nullptr);

} // namespace platform
