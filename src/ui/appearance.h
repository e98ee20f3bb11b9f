#pragma once

// Light or dark for the whole application. The model decides what is asked (a forced appearance,
// else the setting); "follow the desktop" asks the desktop: the settings portal (asynchronously,
// following its changes), and until it answers, or when it cannot, GNOME's color-scheme setting,
// else light. A change applies the scheme to every window, tool tip and menu, and is announced
// once through changed().

#include "core/settings.h"
#include "ui/kit/tokens.h"

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>

#include <functional>
#include <optional>
#include <string>

namespace panefit::ui {

// Where the desktop's preference comes from. Nothing here may block the main thread.
class DesktopColorScheme {
public:
    virtual ~DesktopColorScheme() = default;
    // The answer available at once, without waiting on anything (nothing when unknown).
    virtual std::optional<Scheme> immediate() = 0;
    // Starts asking and watching; `answer` runs on the main thread whenever the desktop tells.
    virtual void watch(std::function<void(Scheme)> answer) = 0;
};

// The settings portal on the session bus, with GNOME's setting (through GIO, only when its
// schema is installed) as the immediate answer.
class PortalColorScheme final : public QObject, public DesktopColorScheme {
    Q_OBJECT
public:
    // `note` receives one diagnostics line when the portal's changes cannot be followed (no bus,
    // or the bus refused the subscription).
    explicit PortalColorScheme(std::function<void(const std::string&)> note = {},
                               QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
    std::optional<Scheme> immediate() override;
    void watch(std::function<void(Scheme)> answer) override;
    // The bus confirmed the subscription to the portal's SettingChanged: changes arrive from now on.
    bool following() const { return m_following; }

    // The portal's "color-scheme" value: 1 prefers dark; 0 (no preference), 2 (light) and
    // anything else mean light.
    static Scheme fromPortalValue(unsigned value);

private slots:
    void settingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void subscribe();

    std::function<void(const std::string&)> m_note;
    QDBusConnection m_bus;
    std::function<void(Scheme)> m_answer;
    bool m_watching = false;
    bool m_following = false;
};

class AppearanceService final : public QObject {
    Q_OBJECT
public:
    explicit AppearanceService(DesktopColorScheme& desktop, QObject* parent = nullptr);

    // What the model asks for; matchMac follows the desktop.
    void setAppearance(Appearance appearance);
    Appearance appearance() const { return m_appearance; }
    Scheme scheme() const { return m_scheme; }

signals:
    void changed(panefit::ui::Scheme scheme);

private:
    void apply(Scheme scheme);
    void desktopAnswered(Scheme scheme);

    DesktopColorScheme& m_desktop;
    Appearance m_appearance = Appearance::matchMac;
    Scheme m_scheme = Scheme::light;
    std::optional<Scheme> m_desktopScheme;
    bool m_watching = false;
    bool m_applied = false;
};

} // namespace panefit::ui
