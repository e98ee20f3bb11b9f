/*
 * Exports a tray item on the session bus and keeps an XEmbed icon in reserve for when no watcher
 * owns the name. The constructor starts a chain of asynchronous calls: claim a service name, find
 * the watcher's owner, then register with it. Start-up and later owner changes both end in
 * watcherOwnerChanged, which either registers or falls back. Setters store the new value first,
 * then pass it to whichever icons exist. Clicks from either icon come out as the one activated
 * signal.
 */
#include "app/tray_icon.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QImage>
#include <QSystemTrayIcon>
#include <QtEndian>

#include <unistd.h>

namespace panefit::sni {

// The StatusNotifierItem's structured values: an icon as a list of ARGB32 pixmaps (width, height,
// the pixels in network byte order) and the tool tip (icon name, pixmaps, title, text).
struct Pixmap {
    int width = 0;
    int height = 0;
    // Four bytes a pixel, alpha first, rows packed from the top with no padding.
    QByteArray bytes;
};
using Pixmaps = QList<Pixmap>;
struct ToolTip {
    QString iconName;
    Pixmaps pixmaps;
    QString title;
    QString text;
};
// Found by argument-dependent lookup from QtDBus's templates, so beside the types.
QDBusArgument& operator<<(QDBusArgument& out, const Pixmap& p)
{
    // The order written here is the wire format, (iiay), and the reading operator must take the
    // fields in the same order.
    out.beginStructure();
    out << p.width << p.height << p.bytes;
    out.endStructure();
    return out;
}
const QDBusArgument& operator>>(const QDBusArgument& in, Pixmap& p)
{
    in.beginStructure();
    in >> p.width >> p.height >> p.bytes;
    in.endStructure();
    return in;
}
QDBusArgument& operator<<(QDBusArgument& out, const ToolTip& t)
{
    // On the wire this is (sa(iiay)ss); the nested pixmaps go through the Pixmap operator above.
    out.beginStructure();
    out << t.iconName << t.pixmaps << t.title << t.text;
    out.endStructure();
    return out;
}
const QDBusArgument& operator>>(const QDBusArgument& in, ToolTip& t)
{
    in.beginStructure();
    in >> t.iconName >> t.pixmaps >> t.title >> t.text;
    in.endStructure();
    return in;
}

} // namespace panefit::sni

// The meta-type system must know both types before qDBusRegisterMetaType can take them and before
// they can serve as property types.
Q_DECLARE_METATYPE(panefit::sni::Pixmap)
Q_DECLARE_METATYPE(panefit::sni::ToolTip)

namespace {

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString itemPath = QStringLiteral("/StatusNotifierItem");

// A call to the bus itself (RequestName, GetNameOwner, ReleaseName).
QDBusMessage busCall(const QString& method)
{
    const QString bus = QStringLiteral("org.freedesktop.DBus");
    return QDBusMessage::createMethodCall(bus, QStringLiteral("/org/freedesktop/DBus"), bus, method);
}

} // namespace

namespace panefit {

// The item as the bus sees it, at /StatusNotifierItem. It exports no menu: a click asks Panefit
// to pop its own.
class StatusNotifierObject final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconName READ emptyName)
    Q_PROPERTY(sni::Pixmaps IconPixmap READ iconPixmap)
    Q_PROPERTY(QString OverlayIconName READ emptyName)
    Q_PROPERTY(sni::Pixmaps OverlayIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionIconName READ emptyName)
    Q_PROPERTY(sni::Pixmaps AttentionIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionMovieName READ emptyName)
    Q_PROPERTY(sni::ToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)

public:
    explicit StatusNotifierObject(QObject* parent) : QObject(parent) {}

    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const { return QStringLiteral("panefit"); }
    QString title() const { return QStringLiteral("Panefit"); }
    // Derived from `visible`, so whoever changes that flag has to emit NewStatus as well;
    // applyVisibility does both.
    QString status() const { return visible ? QStringLiteral("Active") : QStringLiteral("Passive"); }
    int windowId() const { return 0; }
    QString emptyName() const { return {}; }
    sni::Pixmaps iconPixmap() const { return pixmaps; }
    sni::Pixmaps noPixmaps() const { return {}; }
    sni::ToolTip toolTip() const { return {{}, {}, toolTipText, {}}; }
    bool itemIsMenu() const { return false; }
    QDBusObjectPath menu() const { return QDBusObjectPath(QStringLiteral("/NO_DBUSMENU")); }

    // Rebuilds the whole list, and an icon that yields no images leaves it empty. It announces
    // nothing itself: the caller emits NewIcon afterwards, once hosts can read the new pixmaps.
    void setIcon(const QIcon& icon)
    {
        pixmaps.clear();
        for (int size : {16, 22, 24, 32, 48}) {
            const QImage image = icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
            if (image.isNull())
                continue;
            // The size comes from the image and not from the request, since QIcon may return a
            // pixmap of other dimensions. A 22 by 22 image takes 22 * 22 * 4 = 1936 bytes.
            sni::Pixmap p{image.width(), image.height(), QByteArray()};
            p.bytes.resize(qsizetype(image.width()) * image.height() * 4);
            auto* out = reinterpret_cast<quint32*>(p.bytes.data());
            for (int y = 0; y < image.height(); ++y) {
                // Each row is fetched on its own because QImage may pad its scan lines, while the
                // output is contiguous. A pixel 0x80FF0000 goes out as the bytes 80 FF 00 00
                // whatever the machine's byte order.
                const auto* row = reinterpret_cast<const quint32*>(image.constScanLine(y));
                for (int x = 0; x < image.width(); ++x)
                    *out++ = qToBigEndian(row[x]);
            }
            pixmaps.push_back(std::move(p));
        }
    }

    sni::Pixmaps pixmaps;
    QString toolTipText;
    bool visible = true;

public slots:
    // The three kinds of click are treated alike and their screen coordinates dropped; TrayIcon
    // relays clicked as its own activated signal.
    Q_SCRIPTABLE void ContextMenu(int, int) { emit clicked(); }
    Q_SCRIPTABLE void Activate(int, int) { emit clicked(); }
    Q_SCRIPTABLE void SecondaryActivate(int, int) { emit clicked(); }
    // Present so that a host's scroll call finds a method; it has no effect.
    Q_SCRIPTABLE void Scroll(int, const QString&) {}

signals:
    Q_SCRIPTABLE void NewTitle();
    Q_SCRIPTABLE void NewIcon();
    Q_SCRIPTABLE void NewAttentionIcon();
    Q_SCRIPTABLE void NewOverlayIcon();
    Q_SCRIPTABLE void NewToolTip();
    Q_SCRIPTABLE void NewStatus(const QString& status);
    // Not scriptable, so ExportScriptableContents keeps it off the bus and only this process sees
    // it.
    void clicked();
};

TrayIcon::TrayIcon(const QIcon& icon, const QString& toolTip, std::function<void(const std::string&)> diagnostic,
                   QObject* parent)
    : QObject(parent), m_icon(icon), m_toolTip(toolTip), m_diagnostic(std::move(diagnostic))
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        // Without a bus m_item stays null, which is why the other methods test it before use.
        useXEmbed();
        return;
    }
    // The types are registered before the object is exported, because QtDBus can only marshal the
    // IconPixmap and ToolTip properties once it knows them.
    qDBusRegisterMetaType<sni::Pixmap>();
    qDBusRegisterMetaType<sni::Pixmaps>();
    qDBusRegisterMetaType<sni::ToolTip>();
    m_item = new StatusNotifierObject(this);
    m_item->setIcon(m_icon);
    m_item->toolTipText = m_toolTip;
    connect(m_item, &StatusNotifierObject::clicked, this, &TrayIcon::activated);
    // Exported before any watcher is told of it, so a host that reads the properties on
    // registration finds them filled in.
    bus.registerObject(itemPath, m_item,
                       QDBusConnection::ExportScriptableContents | QDBusConnection::ExportAllProperties);
    // The name hosts know the item by; taken asynchronously like every other call here (the bus
    // itself answers this one, but it is still a round trip). Until it is ours the unique name
    // serves.
    m_serviceName = bus.baseService();
    // The process id keeps the name distinct between running processes: process 4242 asks for
    // org.kde.StatusNotifierItem-4242-1.
    const QString wanted = QStringLiteral("org.kde.StatusNotifierItem-%1-1").arg(::getpid());
    QDBusMessage request = busCall(QStringLiteral("RequestName"));
    request << wanted << 4u; // DBUS_NAME_FLAG_DO_NOT_QUEUE
    auto* named = new QDBusPendingCallWatcher(bus.asyncCall(request, watcherTimeLimitMs), this);
    connect(named, &QDBusPendingCallWatcher::finished, this, [this, wanted](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        // An error, a timeout or a name already taken leaves m_serviceName at the unique name, and
        // the chain goes on regardless.
        const QDBusPendingReply<uint> reply = *call;
        if (!reply.isError() && reply.value() == 1) // DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER
            m_serviceName = wanted;
        // Then who owns the watcher's name, asked of the bus (which always answers), and from
        // then on every change of that owner.
        QDBusConnection bus = QDBusConnection::sessionBus();
        // Subscribed before the owner is asked for, so a watcher that starts between the two steps
        // is not missed.
        m_watcherName = new QDBusServiceWatcher(watcherService, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(m_watcherName, &QDBusServiceWatcher::serviceOwnerChanged, this,
                [this](const QString&, const QString&, const QString& owner) { watcherOwnerChanged(owner); });
        QDBusMessage ask = busCall(QStringLiteral("GetNameOwner"));
        ask << watcherService;
        auto* owner = new QDBusPendingCallWatcher(bus.asyncCall(ask, watcherTimeLimitMs), this);
        connect(owner, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
            call->deleteLater();
            const QDBusPendingReply<QString> reply = *call;
            // An error, which includes the reply that the name has no owner, counts as an empty
            // owner and leads to the XEmbed icon.
            watcherOwnerChanged(reply.isError() ? QString() : reply.value());
        });
    });
}

// Withdraws the item while the object still exists; as a child, m_item is deleted later by the
// QObject destructor. The name is given back only if RequestName granted it, and no reply is
// awaited.
TrayIcon::~TrayIcon()
{
    if (m_item) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterObject(itemPath);
        if (m_serviceName != bus.baseService()) {
            QDBusMessage release = busCall(QStringLiteral("ReleaseName"));
            release << m_serviceName;
            bus.asyncCall(release);
        }
    }
}

// Runs for the first answer and for each later change of owner. An empty owner means the watcher
// is gone. With a new owner, visibility is applied first, so an XEmbed icon made earlier shows
// again until that watcher has accepted the item.
void TrayIcon::watcherOwnerChanged(const QString& owner)
{
    ++m_attempt; // an answer from the watcher before this one no longer counts
    m_registered = false;
    if (!owner.isEmpty()) {
        applyVisibility();
        registerWithWatcher();
        return;
    }
    useXEmbed();
}

void TrayIcon::registerWithWatcher()
{
    QDBusMessage call = QDBusMessage::createMethodCall(watcherService, QStringLiteral("/StatusNotifierWatcher"),
                                                       watcherService, QStringLiteral("RegisterStatusNotifierItem"));
    call << m_serviceName;
    auto* pending = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, watcherTimeLimitMs), this);
    // The attempt number is captured by value. If the watcher is replaced while call 1 is pending,
    // m_attempt becomes 2 and the late answer to call 1 is dropped, so it cannot mark the item as
    // registered with the new watcher.
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, attempt = m_attempt](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        if (attempt != m_attempt)
            return;
        // A timeout arrives here as an error too. m_registered stays false, so an XEmbed icon that
        // already exists remains in use, but none is created, because a program owns the watcher's
        // name.
        if (call->isError()) {
            if (m_diagnostic)
                m_diagnostic("the StatusNotifier watcher did not take the icon (" +
                             call->error().name().toStdString() + "); starting Panefit again opens the settings window");
            return;
        }
        m_registered = true;
        applyVisibility();
        if (m_diagnostic)
            m_diagnostic("icon registered with the StatusNotifier watcher");
    });
}

// The icon is created on first need and then kept, hidden or shown by applyVisibility as watchers
// come and go. The missing-tray diagnostic is therefore given at most once.
void TrayIcon::useXEmbed()
{
    if (!m_xembed) {
        // Only ever reached while no program owns the watcher's name, so Qt's own look at the
        // bus finds nothing to wait for and settles on XEmbed.
        m_xembed = new QSystemTrayIcon(m_icon, this);
        m_xembed->setToolTip(m_toolTip);
        connect(m_xembed, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            // Other reasons, such as a double or middle click, are not passed on.
            if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::Context)
                emit activated();
        });
        if (!QSystemTrayIcon::isSystemTrayAvailable() && m_diagnostic)
            m_diagnostic("no system tray; starting Panefit again opens the settings window");
    }
    applyVisibility();
}

// Brings both icons in line with m_visible and m_registered, and may be called at any time.
// NewStatus goes out only when the item's flag really changes, so repeated calls stay silent on
// the bus.
void TrayIcon::applyVisibility()
{
    if (m_item && m_item->visible != m_visible) {
        m_item->visible = m_visible;
        emit m_item->NewStatus(m_item->status());
    }
    // The XEmbed icon stands aside while a watcher shows the item: one icon, never two.
    if (m_xembed)
        m_xembed->setVisible(m_visible && !m_registered);
}

void TrayIcon::setIcon(const QIcon& icon)
{
    // Kept as well as passed on, because an XEmbed icon created later is built from it.
    m_icon = icon;
    if (m_xembed)
        m_xembed->setIcon(icon);
    if (m_item) {
        m_item->setIcon(icon);
        // The signal carries no image; it tells hosts to read IconPixmap again, so the pixmaps
        // must be replaced before it.
        emit m_item->NewIcon();
    }
}

void TrayIcon::setToolTip(const QString& toolTip)
{
    m_toolTip = toolTip;
    if (m_xembed)
        m_xembed->setToolTip(toolTip);
    if (m_item) {
        m_item->toolTipText = toolTip;
        emit m_item->NewToolTip();
    }
}

void TrayIcon::setVisible(bool visible)
{
    m_visible = visible;
    applyVisibility();
}

} // namespace panefit

#include "tray_icon.moc"
