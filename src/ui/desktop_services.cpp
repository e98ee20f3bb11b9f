/*
 * Chooses from a link's raw text alone where a click leads, then carries it out on the Qt desktop.
 * Web links are parsed into a QUrl and opened outside the program, while own links pass on
 * untouched as text. Showing a file asks a file manager over the session bus and falls back to
 * opening the containing folder.
 */
#include "ui/desktop_services.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>

namespace panefit::ui {

namespace {

// The scheme of a link's raw text, lower-cased ("" when it has none).
QString schemeOf(const QString& link)
{
    const qsizetype colon = link.indexOf(QLatin1Char(':'));
    // A colon at index 0 counts like a missing one, so ":x" and "page" both have no scheme.
    if (colon <= 0)
        return {};
    const QString scheme = link.left(colon);
    for (QChar c : scheme)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('+') && c != QLatin1Char('-') &&
            c != QLatin1Char('.'))
            return {};
    return scheme.toLower();
}

} // namespace

bool isOwnLink(const QString& link)
{
    const QString scheme = schemeOf(link);
    return scheme == QLatin1String("panefit") || scheme == QLatin1String("panefit-dev");
}

bool followLink(DesktopServices& desktop, const QString& link)
{
    const QString scheme = schemeOf(link);
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        // StrictMode refuses malformed text instead of repairing it, and the host check drops
        // "https:page", which parses but names no server.
        const QUrl url(link, QUrl::StrictMode);
        if (!url.isValid() || url.host().isEmpty())
            return false;
        desktop.openUrl(url);
        return true;
    }
    if (isOwnLink(link)) {
        desktop.openOwnLink(link);
        return true;
    }
    return false;
}

QtDesktopServices::QtDesktopServices(std::function<void(const QString&)> ownLinkHandler)
    : m_ownLinkHandler(std::move(ownLinkHandler))
{
}

void QtDesktopServices::openUrl(const QUrl& url) { QDesktopServices::openUrl(url); }

void QtDesktopServices::showFile(const QString& path)
{
    const QUrl file = QUrl::fromLocalFile(path);
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(path).absolutePath());
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        QDesktopServices::openUrl(folder);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                                       QStringLiteral("/org/freedesktop/FileManager1"),
                                                       QStringLiteral("org.freedesktop.FileManager1"),
                                                       QStringLiteral("ShowItems"));
    // ShowItems takes an array of URIs, so the path goes encoded: a space becomes %20.
    call << QStringList{file.toString(QUrl::FullyEncoded)} << QString();
    // The call returns at once; no reply within 5000 ms counts as an error, which opens the
    // folder.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
    // The watcher has no parent, so deleteLater() below is what frees it.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, folder] {
        if (watcher->isError())
            QDesktopServices::openUrl(folder);
        watcher->deleteLater();
    });
}

void QtDesktopServices::openOwnLink(const QString& link)
{
    if (m_ownLinkHandler)
        m_ownLinkHandler(link);
}

} // namespace panefit::ui
