#pragma once

// The desktop as the views see it: open a web page, show a file in the file manager, and hand
// Panefit's own links to the link handler in process (never through xdg-open, which would start
// a second copy). Views reach the desktop only through this seam, so every view runs offscreen.

#include <QString>
#include <QUrl>

#include <functional>

namespace panefit::ui {

class DesktopServices {
public:
    virtual ~DesktopServices() = default;
    // A web page, in the user's browser.
    virtual void openUrl(const QUrl& url) = 0;
    // A file manager window with `path` selected (its folder when no file manager answers).
    virtual void showFile(const QString& path) = 0;
    // A "panefit:" (or development "panefit-dev:") link, as its raw text.
    virtual void openOwnLink(const QString& link) = 0;
};

// Whether `link` (raw text) uses Panefit's own scheme.
bool isOwnLink(const QString& link);
// Follows a link clicked in Panefit's text: http and https open in the browser, own links go to
// the link handler; anything else (file:, javascript:, mailto:) is ignored. Returns whether it
// was followed.
bool followLink(DesktopServices& desktop, const QString& link);

// The real desktop: QDesktopServices for web pages, org.freedesktop.FileManager1 (asynchronous)
// for files, and the given handler for own links.
class QtDesktopServices final : public DesktopServices {
public:
    explicit QtDesktopServices(std::function<void(const QString&)> ownLinkHandler);
    void openUrl(const QUrl& url) override;
    void showFile(const QString& path) override;
    void openOwnLink(const QString& link) override;

private:
    std::function<void(const QString&)> m_ownLinkHandler;
};

} // namespace panefit::ui
