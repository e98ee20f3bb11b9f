/*
 * Decides whether the application is drawn light or dark and switches it when the choice or the
 * desktop changes. AppearanceService holds the user's choice: a fixed one is applied at once,
 * while matchMac asks the desktop's color scheme for an immediate answer and then watches it.
 * PortalColorScheme provides those two steps, the first from GNOME's preference and the second
 * over D-Bus, with one asynchronous read and a signal for later changes. Answers from the desktop
 * are remembered even while a fixed choice is in force, and a scheme that is already applied is
 * not announced again.
 */
#include "ui/appearance.h"

#include "ui/gnome_color_scheme.h"
#include "ui/kit/scheme.h"

#include <QDBusConnection>
#include <QDBusError>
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
    // Peels one layer per pass, so a 1 wrapped twice takes two passes. The depth limit ends the
    // loop on deeper nesting, and what is left then has to convert to a number or is dropped.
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

PortalColorScheme::PortalColorScheme(std::function<void(const std::string&)> note, QDBusConnection bus, QObject* parent)
    : QObject(parent), m_note(std::move(note)), m_bus(std::move(bus))
{
}

// The portal reports 0 for no preference, 1 for dark and 2 for light; whatever is not 1 is taken
// as light.
Scheme PortalColorScheme::fromPortalValue(unsigned value) { return value == 1 ? Scheme::dark : Scheme::light; }

// Nothing, as opposed to light, means that the preference is unknown, and leaves the default to
// the caller.
std::optional<Scheme> PortalColorScheme::immediate()
{
    if (auto dark = gnomePrefersDark())
        return *dark ? Scheme::dark : Scheme::light;
    return std::nullopt;
}

// A second call replaces the handler but does not subscribe or read again.
void PortalColorScheme::watch(std::function<void(Scheme)> answer)
{
    m_answer = std::move(answer);
    if (m_watching)
        return;
    // Set before the bus is tested, so a missing bus is noted once and not tried again on later
    // calls.
    m_watching = true;
    if (!m_bus.isConnected()) {
        if (m_note)
            m_note("no session bus: the desktop's light and dark switch is not followed");
        return;
    }
    // Subscribing comes before reading: in the reverse order, a switch made between the two could
    // be missed.
    subscribe();
    QDBusMessage read = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, QStringLiteral("Read"));
    read << appearanceGroup << colorSchemeKey;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(read, 3000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        const QDBusMessage reply = watcher->reply();
        // An error, a timeout after 3 seconds or an empty reply leaves the scheme as it is; later
        // signals can still change it.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return;
        if (auto value = unwrap(reply.arguments().first()); value && m_answer)
            m_answer(fromPortalValue(*value));
    });
}

// Connects the slot first and then has the bus confirm the match rule. Until that confirmation
// arrives m_following is not set, and a failure at either step goes to the note.
void PortalColorScheme::subscribe()
{
    const auto failed = [this](const QString& why) {
        if (m_note)
            m_note("could not follow the desktop's light and dark switch (the settings portal's SettingChanged): " +
                   why.toStdString());
    };
    // Qt finds the slot's argument types by name, and "QDBusVariant" has a name only once the type
    // was registered: before any variant crossed the bus, the connection fails without a word.
    qRegisterMetaType<QDBusVariant>();
    // No service name: naming one makes Qt look its owner up with a blocking call.
    if (!m_bus.connect(QString(), portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                       SLOT(settingChanged(QString, QString, QDBusVariant)))) {
        failed(m_bus.lastError().isValid() ? m_bus.lastError().message() : QStringLiteral("Qt refused the connection"));
        return;
    }
    // Qt sends its match rule without waiting for the bus's answer; asking again, for the reply,
    // tells whether the bus took it (a rule twice over still delivers each signal once).
    QDBusMessage addMatch = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("AddMatch"));
    addMatch << QStringLiteral("type='signal',path='%1',interface='%2',member='SettingChanged'").arg(portalPath, settingsInterface);
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(addMatch, 3000), this);
    // Runs after subscribe has returned, so failed is captured by copy; a reference to the local
    // would dangle.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, failed] {
        watcher->deleteLater();
        if (watcher->isError())
            failed(watcher->error().message());
        else
            m_following = true;
    });
}

void PortalColorScheme::settingChanged(const QString& group, const QString& key, const QDBusVariant& value)
{
    // The signal is sent for every setting the portal knows, so all but the color scheme are
    // dropped here.
    if (group != appearanceGroup || key != colorSchemeKey)
        return;
    if (auto number = unwrap(value.variant()); number && m_answer)
        m_answer(fromPortalValue(*number));
}

AppearanceService::AppearanceService(DesktopColorScheme& desktop, QObject* parent) : QObject(parent), m_desktop(desktop) {}

void AppearanceService::setAppearance(Appearance appearance)
{
    // Stored before anything is applied, because desktopAnswered consults it when an answer
    // arrives.
    m_appearance = appearance;
    switch (appearance) {
    case Appearance::light: apply(Scheme::light); return;
    case Appearance::dark: apply(Scheme::dark); return;
    case Appearance::matchMac: break;
    }
    // Watching starts with the first matchMac and goes on after a switch to a fixed choice, so it
    // is set up once.
    if (!m_watching) {
        m_watching = true;
        if (!m_desktopScheme)
            m_desktopScheme = m_desktop.immediate();
        m_desktop.watch([this](Scheme scheme) { desktopAnswered(scheme); });
    }
    // Light stands in until the desktop has answered. If the answer differs, desktopAnswered
    // switches over when it comes.
    apply(m_desktopScheme.value_or(Scheme::light));
}

// The answer is kept even under a fixed choice, so that going back to matchMac starts from the
// desktop's latest scheme.
void AppearanceService::desktopAnswered(Scheme scheme)
{
    m_desktopScheme = scheme;
    if (m_appearance == Appearance::matchMac)
        apply(scheme);
}

void AppearanceService::apply(Scheme scheme)
{
    // m_applied lets the first call through even when the scheme equals the initial value of
    // m_scheme; otherwise the application might never be given its colors.
    if (m_applied && scheme == m_scheme)
        return;
    m_applied = true;
    m_scheme = scheme;
    applyApplicationScheme(scheme);
    // Emitted last, so listeners find the new scheme already stored and applied.
    emit changed(scheme);
}

} // namespace panefit::ui
