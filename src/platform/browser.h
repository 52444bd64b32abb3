#pragma once

// Qt
#include <QString>
// std
#include <functional>

namespace platform {

// Opens the address in the system's default browser; false when no browser could be started.
bool OpenInBrowser(const QString &url);
// What OpenInBrowser starts the browser with; tests replace it.
extern std::function<bool(const QString &url)> BrowserLauncher;
// The message that says the address could not be opened, with the address to copy by hand.
QString NoBrowserMessage(const QString &url);

} // namespace platform
