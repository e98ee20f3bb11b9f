#include "app/dbus_notifier.h"

#include "app/app_identity.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDeadlineTimer>
#include <QElapsedTimer>

#include "support/private_bus.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>

namespace panefit::testing {
namespace {

// A notification service that takes every call and never answers.
class SilentService final : public QDBusVirtualObject {
public:
    QStringList calls;
    QList<QDBusMessage> messages;
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override
    {
        calls << message.member();
        messages << message;
        return true; // handled; no reply is ever sent
    }
};


TEST(DBusNotifierTest, AServiceThatNeverAnswersDelaysNothing)
{
    PrivateBus bus;
    ASSERT_FALSE(bus.address.empty()) << "dbus-daemon did not start";
    // Before the first use of the session bus in this process.
    setenv("DBUS_SESSION_BUS_ADDRESS", bus.address.c_str(), 1);

    QDBusConnection serviceSide = QDBusConnection::connectToBus(QString::fromStdString(bus.address), "silent");
    ASSERT_TRUE(serviceSide.isConnected());
    SilentService service;
    ASSERT_TRUE(serviceSide.registerService("org.freedesktop.Notifications"));
    ASSERT_TRUE(serviceSide.registerVirtualObject("/org/freedesktop/Notifications", &service));

    DBusNotifier notifier;
    QElapsedTimer clock;
    clock.start();
    notifier.requestPermission();
    notifier.post("Panefit can move windows now", "Every placement is in Panefit's menu.");
    // A waiting call would hold here for the bus's 25 s reply timeout.
    EXPECT_LT(clock.elapsed(), 5000);

    QDeadlineTimer deadline(10000);
    while (service.calls.size() < 2 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(service.calls, (QStringList{"GetCapabilities", "Notify"}));
    // The notification names Panefit's desktop entry (its application id), as icon and as hint.
    ASSERT_EQ(service.messages.size(), 2);
    const QList<QVariant> notify = service.messages[1].arguments();
    ASSERT_EQ(notify.size(), 8);
    const QString appID = QString::fromUtf8(identity::applicationID.data(), qsizetype(identity::applicationID.size()));
    EXPECT_EQ(notify[2].toString(), appID);
    const QVariantMap hints = qdbus_cast<QVariantMap>(notify[6]);
    EXPECT_EQ(hints.value("desktop-entry").toString(), appID);
    serviceSide.unregisterObject("/org/freedesktop/Notifications");
    QDBusConnection::disconnectFromBus("silent");
}

TEST(DBusNotifierTest, NoSessionBusPostsNothingAndDoesNotFail)
{
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
    DBusNotifier notifier;
    notifier.requestPermission();
    notifier.post("title", "body");
    SUCCEED();
}

} // namespace
} // namespace panefit::testing
