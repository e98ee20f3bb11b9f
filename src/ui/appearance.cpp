#include "ui/appearance.h"

#include "ui/gnome_color_scheme.h"
#include "ui/kit/scheme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>

namespace panefit::ui {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

// The portal may wrap the value in one variant or two.
std::optional<unsigned> unwrap(QVariant value)
{
    for (int depth = 0; depth < 3 && value.canConvert<QDBusVariant>() &&
                        value.metaType() == QMetaType::fromType<QDBusVariant>();
         ++depth)
        value = value.value<QDBusVariant>().variant();
    bool ok = false;
    const unsigned number = value.toUInt(&ok);
    if (!ok)
        return std::nullopt;
    return number;
}

} // namespace

PortalColorScheme::PortalColorScheme(QObject* parent) : QObject(parent) {}

Scheme PortalColorScheme::fromPortalValue(unsigned value) { return value == 1 ? Scheme::dark : Scheme::light; }

std::optional<Scheme> PortalColorScheme::immediate()
{
    if (auto dark = gnomePrefersDark())
        return *dark ? Scheme::dark : Scheme::light;
    return std::nullopt;
}

void PortalColorScheme::watch(std::function<void(Scheme)> answer)
{
    m_answer = std::move(answer);
    if (m_watching)
        return;
    m_watching = true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // No service name: naming one makes Qt look its owner up with a blocking call.
    bus.connect(QString(), portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                SLOT(settingChanged(QString, QString, QDBusVariant)));
    QDBusMessage read = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, QStringLiteral("Read"));
    read << appearanceGroup << colorSchemeKey;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(read, 3000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        const QDBusMessage reply = watcher->reply();
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return;
        if (auto value = unwrap(reply.arguments().first()); value && m_answer)
            m_answer(fromPortalValue(*value));
    });
}

void PortalColorScheme::settingChanged(const QString& group, const QString& key, const QDBusVariant& value)
{
    if (group != appearanceGroup || key != colorSchemeKey)
        return;
    if (auto number = unwrap(value.variant()); number && m_answer)
        m_answer(fromPortalValue(*number));
}

AppearanceService::AppearanceService(DesktopColorScheme& desktop, QObject* parent) : QObject(parent), m_desktop(desktop) {}

void AppearanceService::setAppearance(Appearance appearance)
{
    m_appearance = appearance;
    switch (appearance) {
    case Appearance::light: apply(Scheme::light); return;
    case Appearance::dark: apply(Scheme::dark); return;
    case Appearance::matchMac: break;
    }
    if (!m_watching) {
        m_watching = true;
        if (!m_desktopScheme)
            m_desktopScheme = m_desktop.immediate();
        m_desktop.watch([this](Scheme scheme) { desktopAnswered(scheme); });
    }
    apply(m_desktopScheme.value_or(Scheme::light));
}

void AppearanceService::desktopAnswered(Scheme scheme)
{
    m_desktopScheme = scheme;
    if (m_appearance == Appearance::matchMac)
        apply(scheme);
}

void AppearanceService::apply(Scheme scheme)
{
    if (m_applied && scheme == m_scheme)
        return;
    m_applied = true;
    m_scheme = scheme;
    applyApplicationScheme(scheme);
    emit changed(scheme);
}

} // namespace panefit::ui
