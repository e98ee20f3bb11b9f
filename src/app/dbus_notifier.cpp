#include "app/dbus_notifier.h"

#include "app/app_identity.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QStringList>
#include <QVariantMap>

namespace panefit {

namespace {
const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
} // namespace

void DBusNotifier::requestPermission()
{
    // Posting is allowed whenever the service exists; there is nothing to ask. Starting it now
    // (when it is activatable) saves the first notification the wait.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, service, QStringLiteral("GetCapabilities"));
    bus.asyncCall(call);
}

void DBusNotifier::post(const std::string& title, const std::string& body)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    const QString appID = QString::fromUtf8(identity::applicationID.data(), qsizetype(identity::applicationID.size()));
    // The desktop entry lets the desktop group the notification under Panefit and show its name
    // and icon from there.
    const QVariantMap hints{{QStringLiteral("desktop-entry"), appID}};
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, service, QStringLiteral("Notify"));
    call << QStringLiteral("Panefit") << 0u << appID << QString::fromStdString(title) << QString::fromStdString(body)
         << QStringList() << hints << -1;
    bus.asyncCall(call);
}

} // namespace panefit
