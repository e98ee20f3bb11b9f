// A StatusNotifier host for tests, on the session bus named by DBUS_SESSION_BUS_ADDRESS: it owns
// org.kde.StatusNotifierWatcher, says a host is registered, and when an item registers it reports
// what the item exports and then clicks it as a panel would: ContextMenu(x, y) or Activate(x, y),
// as the first argument says. With "silent" it owns the name and takes every call without ever
// answering, as a hung panel does. Everything it learns goes to stdout, one line each:
//   registered <service>
//   menu-property <the item's Menu property, or "-">
//   nodes <the object paths under the item's root, space separated>
//   called <method>

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QTimer>

#include <cstdio>

namespace {

QString g_click = QStringLiteral("ContextMenu");

void say(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

class Watcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)

public:
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList items() const { return m_items; }

public slots:
    Q_SCRIPTABLE void RegisterStatusNotifierItem(const QString& service, const QDBusMessage& message)
    {
        // Some items pass an object path; the service is then the sender.
        const QString name = service.startsWith(QLatin1Char('/')) ? message.service() : service;
        m_items << name;
        say(QStringLiteral("registered ") + name);
        QTimer::singleShot(300, this, [name] { inspectAndClick(name); });
    }
    Q_SCRIPTABLE void RegisterStatusNotifierHost(const QString&) {}

signals:
    Q_SCRIPTABLE void StatusNotifierItemRegistered(const QString&);
    Q_SCRIPTABLE void StatusNotifierHostRegistered();

private:
    static void inspectAndClick(const QString& service)
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        QDBusMessage get = QDBusMessage::createMethodCall(service, QStringLiteral("/StatusNotifierItem"),
                                                          QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
        get << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("Menu");
        const QDBusMessage menu = bus.call(get, QDBus::Block, 5000);
        QString path = QStringLiteral("-");
        if (menu.type() == QDBusMessage::ReplyMessage && !menu.arguments().isEmpty()) {
            const QVariant v = menu.arguments().first().value<QDBusVariant>().variant();
            path = v.value<QDBusObjectPath>().path();
            if (path.isEmpty())
                path = v.toString();
            if (path.isEmpty())
                path = QStringLiteral("-");
        }
        say(QStringLiteral("menu-property ") + path);

        QDBusMessage introspect = QDBusMessage::createMethodCall(service, QStringLiteral("/"),
                                                                 QStringLiteral("org.freedesktop.DBus.Introspectable"),
                                                                 QStringLiteral("Introspect"));
        const QDBusReply<QString> xml = bus.call(introspect, QDBus::Block, 5000);
        QStringList nodes;
        const QString text = xml.isValid() ? xml.value() : QString();
        for (qsizetype at = text.indexOf(QStringLiteral("<node name=\"")); at >= 0;
             at = text.indexOf(QStringLiteral("<node name=\""), at + 1)) {
            const qsizetype start = at + 12;
            nodes << text.mid(start, text.indexOf(QLatin1Char('"'), start) - start);
        }
        say(QStringLiteral("nodes ") + nodes.join(QLatin1Char(' ')));

        QDBusMessage click = QDBusMessage::createMethodCall(service, QStringLiteral("/StatusNotifierItem"),
                                                            QStringLiteral("org.kde.StatusNotifierItem"), g_click);
        click << 200 << 200;
        bus.call(click, QDBus::Block, 5000);
        say(QStringLiteral("called ") + g_click);
    }

    QStringList m_items;
};

// Takes every call and never answers: a caller that waits for the reply waits for its time limit.
class SilentWatcher final : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override
    {
        say(QStringLiteral("unanswered ") + message.member());
        return true;
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1)
        g_click = QString::fromLocal8Bit(argv[1]);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        say(QStringLiteral("error no session bus"));
        return 1;
    }
    if (g_click == QStringLiteral("silent")) {
        SilentWatcher silent;
        if (!bus.registerVirtualObject(QStringLiteral("/StatusNotifierWatcher"), &silent) ||
            !bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"))) {
            say(QStringLiteral("error cannot own the watcher name"));
            return 1;
        }
        say(QStringLiteral("ready"));
        return app.exec();
    }
    Watcher watcher;
    if (!bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                            QDBusConnection::ExportScriptableContents | QDBusConnection::ExportAllProperties) ||
        !bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"))) {
        say(QStringLiteral("error cannot own the watcher name"));
        return 1;
    }
    say(QStringLiteral("ready"));
    return app.exec();
}

#include "fake_sni_watcher.moc"
