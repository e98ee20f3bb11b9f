/*
 * Passes a web address to the desktop's handler, and returns false for malformed text or any
 * scheme but http and https.
 */
#include "app/desktop_open.h"

#include <QDesktopServices>
#include <QUrl>

namespace panefit {

bool openExternalUrl(const std::string& url)
{
    const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
    if (!parsed.isValid() || (parsed.scheme() != QLatin1String("https") && parsed.scheme() != QLatin1String("http")))
        return false;
    return QDesktopServices::openUrl(parsed);
}

} // namespace panefit
