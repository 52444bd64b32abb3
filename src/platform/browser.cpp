// own
#include "browser.h"
// Qt
#include <QDesktopServices>
#include <QUrl>

namespace platform {

std::function<bool(const QString &url)> BrowserLauncher = [](const QString &url) {
    return QDesktopServices::openUrl(QUrl(url));
};

bool OpenInBrowser(const QString &url)
{
    return BrowserLauncher && BrowserLauncher(url);
}

QString NoBrowserMessage(const QString &url)
{
    return QStringLiteral("Не удалось открыть браузер. Откройте адрес вручную:\n%1").arg(url);
}

} // namespace platform
