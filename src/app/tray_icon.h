#pragma once

// Panefit's icon on whichever tray the desktop has: a StatusNotifier item registered with the
// session's watcher (org.kde.StatusNotifierWatcher), else an XEmbed icon (Qt's QSystemTrayIcon).
//
// Nothing here waits on the session bus. Qt's own StatusNotifier road asks the watcher
// synchronously (a silent watcher freezes the program for the bus's 25 s timeout) and decides
// once for the whole process (a panel that starts later never gets the icon). So Panefit exports
// the item itself: it asks the bus who owns the watcher's name, registers with a time limit, and
// follows the name: a watcher that appears or is replaced later gets the item registered then,
// and while no watcher answers, the XEmbed icon stands in. Qt's tray class is touched only while
// no program owns the watcher's name, so Qt's own check never meets a watcher.

#include <QIcon>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <string>

class QDBusPendingCallWatcher;
class QDBusServiceWatcher;
class QSystemTrayIcon;

namespace panefit {

class StatusNotifierObject;

class TrayIcon final : public QObject {
    Q_OBJECT

public:
    // How long a watcher may take to answer a registration.
    static constexpr int watcherTimeLimitMs = 3000;

    // `diagnostic` gets one line (for the "tray" kind) for each change of road people may want to
    // know about.
    TrayIcon(const QIcon& icon, const QString& toolTip, std::function<void(const std::string&)> diagnostic,
             QObject* parent = nullptr);
    ~TrayIcon() override;

    void setIcon(const QIcon& icon);
    void setToolTip(const QString& toolTip);
    // Whether the icon is wanted at all (the "Show icon in the system tray" setting).
    void setVisible(bool visible);
    bool isVisible() const { return m_visible; }

signals:
    // A click or a context click on the icon, on either road.
    void activated();

private:
    void watcherOwnerChanged(const QString& owner);
    void registerWithWatcher();
    void useXEmbed();
    void applyVisibility();

    QIcon m_icon;
    QString m_toolTip;
    bool m_visible = true;
    // The watcher took the item (and has not gone since).
    bool m_registered = false;
    std::function<void(const std::string&)> m_diagnostic;
    QSystemTrayIcon* m_xembed = nullptr;
    QDBusServiceWatcher* m_watcherName = nullptr;
    StatusNotifierObject* m_item = nullptr;
    QString m_serviceName;
    // Counts registrations, so the answer to an older one is ignored.
    int m_attempt = 0;
};

} // namespace panefit
