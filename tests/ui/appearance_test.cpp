/*
 * Checks how the light or dark scheme is chosen and how it reaches the widgets. AppearanceService
 * is driven through a fake desktop source whose answers the test fires by hand, and the results
 * are read from the service, the application palette and live widgets. PortalColorScheme is then
 * run against private D-Bus daemons, with the portal's side played from the same process. Both
 * sides share one thread, so those tests turn the event loop under a deadline until an answer or a
 * note arrives. The application palette is shared by the whole process, which is why the palette
 * tests finish on light.
 */
#include "ui/appearance.h"

#include "ui/kit/board_switch.h"
#include "ui/kit/kit_label.h"
#include "ui/kit/scheme.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSignalSpy>

#include "support/private_bus.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <optional>

namespace panefit::ui {
namespace {

// A desktop that answers when the test says so: watch() keeps the callback in answer, and calling
// answer(...) plays a desktop change. Call it only after the service has begun to watch, since an
// empty std::function throws.
class FakeDesktopScheme final : public DesktopColorScheme {
public:
    // Nothing means the desktop's scheme is not known yet, so the service has to wait for the
    // watch callback.
    std::optional<Scheme> now;
    std::function<void(Scheme)> answer;
    int watches = 0;
    std::optional<Scheme> immediate() override { return now; }
    void watch(std::function<void(Scheme)> a) override
    {
        ++watches;
        answer = std::move(a);
    }
};

TEST(AppearanceTest, ForcedSchemesAndFollowingTheDesktop)
{
    FakeDesktopScheme desktop;
    AppearanceService service(desktop);
    QSignalSpy changes(&service, &AppearanceService::changed);

    service.setAppearance(Appearance::dark);
    EXPECT_EQ(service.scheme(), Scheme::dark);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), Board::Palette::dark().ground);
    EXPECT_EQ(desktop.watches, 0) << "a forced scheme asks nothing of the desktop";

    service.setAppearance(Appearance::dark);
    service.setAppearance(Appearance::light);
    // Three calls, two signals: dark, dark again (silent), then light.
    EXPECT_EQ(changes.count(), 2) << "one change per switch, none for the same scheme";

    // Following the desktop: nothing known yet means light, until the desktop answers.
    service.setAppearance(Appearance::matchMac);
    EXPECT_EQ(service.scheme(), Scheme::light);
    EXPECT_EQ(desktop.watches, 1);
    desktop.answer(Scheme::dark);
    EXPECT_EQ(service.scheme(), Scheme::dark);
    // The count goes from 2 to 3 through the desktop's dark answer alone. Switching from forced
    // light to following an unknown desktop kept the scheme light and so announced nothing.
    EXPECT_EQ(changes.count(), 3);
    // A forced choice wins over later desktop changes; returning to follow picks up the last answer.
    service.setAppearance(Appearance::light);
    desktop.answer(Scheme::dark);
    EXPECT_EQ(service.scheme(), Scheme::light);
    service.setAppearance(Appearance::matchMac);
    EXPECT_EQ(service.scheme(), Scheme::dark);
    EXPECT_EQ(desktop.watches, 1) << "watching starts once";
    // Puts the shared application palette back to light for the tests that run after this one in
    // the process.
    service.setAppearance(Appearance::light);
}

TEST(AppearanceTest, AnImmediateDesktopAnswerIsUsedAtOnce)
{
    FakeDesktopScheme desktop;
    desktop.now = Scheme::dark;
    AppearanceService service(desktop);
    service.setAppearance(Appearance::matchMac);
    // No answer() call is needed here: the value from immediate() is applied within setAppearance.
    EXPECT_EQ(service.scheme(), Scheme::dark);
    service.setAppearance(Appearance::light);
}

TEST(AppearanceTest, ALiveChangeRepaintsWidgetsWithTheNewPalette)
{
    FakeDesktopScheme desktop;
    AppearanceService service(desktop);
    service.setAppearance(Appearance::light);
    QWidget window;
    auto* toggle = new BoardSwitch(QStringLiteral("x"), &window);
    auto* label = new KitLabel(QStringLiteral("Gap"), TypeStep::body, Ink::muted, &window);
    window.show();
    // Lets the pending show, polish and palette events reach the children before their colours are
    // read.
    QApplication::processEvents();
    EXPECT_EQ(schemeOf(toggle), Scheme::light);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), Board::Palette::light().muted);
    service.setAppearance(Appearance::dark);
    QApplication::processEvents();
    // The same widget objects are read again without being rebuilt, so a widget that cached its
    // colours when constructed would fail here.
    EXPECT_EQ(schemeOf(toggle), Scheme::dark);
    EXPECT_EQ(toggle->palette().color(QPalette::Window), Board::Palette::dark().ground);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), Board::Palette::dark().muted);
    service.setAppearance(Appearance::light);
}

TEST(PortalColorSchemeTest, PortalValuesMapToSchemes)
{
    EXPECT_EQ(PortalColorScheme::fromPortalValue(0), Scheme::light);
    EXPECT_EQ(PortalColorScheme::fromPortalValue(1), Scheme::dark);
    EXPECT_EQ(PortalColorScheme::fromPortalValue(2), Scheme::light);
    // Only 1 means dark. An unknown number such as 7 falls back to light, just like 0 and 2.
    EXPECT_EQ(PortalColorScheme::fromPortalValue(7), Scheme::light);
}

// A portal on a private bus that answers Read with the value wrapped twice, or never answers.
class FakePortal final : public QDBusVirtualObject {
public:
    std::optional<unsigned> value; // nothing: never answers
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        // Returning false leaves the call unhandled, and Qt answers it with an error. Returning
        // true below claims the call, so with no value set the caller gets neither a reply nor an
        // error.
        if (message.member() != QLatin1String("Read"))
            return false;
        if (value) {
            // The number has to stay unsigned to travel as D-Bus type u. One QDBusVariant wraps
            // it, and a second one makes the reply's single argument a variant that holds a
            // variant.
            const QVariant inner = QVariant::fromValue(QDBusVariant(QVariant::fromValue(*value)));
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(inner))));
        }
        return true;
    }
};


TEST(PortalColorSchemeTest, FollowsAFakePortalWithoutBlocking)
{
    panefit::testing::PrivateBus bus;
    ASSERT_FALSE(bus.address.empty()) << "dbus-daemon did not start";
    // Before the first use of the session bus in this process.
    setenv("DBUS_SESSION_BUS_ADDRESS", bus.address.c_str(), 1);
    // A separately named connection plays the portal, apart from the session bus connection that
    // the source uses by default. The fake's calls are handled in this thread, so a source that
    // blocked for the reply would hold up the very code that answers it.
    QDBusConnection serviceSide = QDBusConnection::connectToBus(QString::fromStdString(bus.address), "portal");
    ASSERT_TRUE(serviceSide.isConnected());
    FakePortal portal;
    ASSERT_TRUE(serviceSide.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    ASSERT_TRUE(serviceSide.registerVirtualObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal));

    const struct {
        std::optional<unsigned> value;
        std::optional<Scheme> expected; // nothing: no answer arrives
    } rows[] = {{0u, Scheme::light}, {1u, Scheme::dark}, {2u, Scheme::light}, {std::nullopt, std::nullopt}};
    for (const auto& row : rows) {
        // Set before the source exists, because the fake reads the value when the Read call is
        // handled.
        portal.value = row.value;
        PortalColorScheme source;
        std::optional<Scheme> answered;
        QElapsedTimer clock;
        clock.start();
        source.watch([&](Scheme s) { answered = s; });
        EXPECT_LT(clock.elapsed(), 1000) << "watching never waits for the portal";
        // A row that expects an answer leaves the loop as soon as it comes and may take up to 5
        // seconds. The silent row always waits its full 500 ms, so that time is kept short.
        QDeadlineTimer deadline(row.expected ? 5000 : 500);
        while (!answered && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_EQ(answered, row.expected);
    }

    // A change announced by the portal reaches a watcher.
    PortalColorScheme source;
    std::optional<Scheme> answered;
    // With Read left unanswered, a dark result can come only from the signal.
    portal.value = std::nullopt;
    source.watch([&](Scheme s) { answered = s; });
    QDBusMessage changed = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                      QStringLiteral("org.freedesktop.portal.Settings"),
                                                      QStringLiteral("SettingChanged"));
    changed << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
            << QVariant::fromValue(QDBusVariant(QVariant::fromValue(1u)));
    QDeadlineTimer deadline(5000);
    // The signal is sent again on each turn because the bus drops signals that no match rule wants
    // yet, and this test does not wait for the subscription to be in place.
    while (!answered && !deadline.hasExpired()) {
        serviceSide.send(changed);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    EXPECT_EQ(answered, Scheme::dark);
    // The named connection outlives this function while portal is a local, so the path is released
    // while the object still exists.
    serviceSide.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
}

// The desktop's switch reaches a running Panefit: once the bus confirms the subscription, one
// SettingChanged from the portal (never repeated) changes the answer, each time it comes.
TEST(PortalColorSchemeTest, FollowsTheDesktopsSwitchOnceSubscribed)
{
    panefit::testing::PrivateBus bus;
    ASSERT_FALSE(bus.address.empty()) << "dbus-daemon did not start";
    QDBusConnection portalSide = QDBusConnection::connectToBus(QString::fromStdString(bus.address), "switch-portal");
    QDBusConnection panefitSide = QDBusConnection::connectToBus(QString::fromStdString(bus.address), "switch-panefit");
    ASSERT_TRUE(portalSide.isConnected() && panefitSide.isConnected());
    std::vector<std::string> notes;
    // This source gets its own connection and a sink for diagnostics, so it depends neither on the
    // session bus address nor on the test above.
    PortalColorScheme source([&](const std::string& line) { notes.push_back(line); }, panefitSide);
    std::vector<Scheme> answers;
    source.watch([&](Scheme s) { answers.push_back(s); });
    // following() turns true once the bus has confirmed the subscription, and that reply is
    // delivered by the event loop. A signal sent earlier could be lost, and here it is sent once
    // only.
    QDeadlineTimer subscribed(5000);
    while (!source.following() && !subscribed.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(source.following()) << (notes.empty() ? std::string("no answer from the bus") : notes.front());
    EXPECT_TRUE(notes.empty());

    // 1 and then 2 give dark and then light, so the second signal has to change the answer and
    // cannot pass on the value left by the first.
    for (unsigned value : {1u, 2u}) {
        QDBusMessage changed = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                          QStringLiteral("org.freedesktop.portal.Settings"),
                                                          QStringLiteral("SettingChanged"));
        changed << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
                << QVariant::fromValue(QDBusVariant(QVariant::fromValue(value)));
        // Counting from the current size keeps an answer that arrived earlier from being taken for
        // this signal's.
        const std::size_t before = answers.size();
        ASSERT_TRUE(portalSide.send(changed));
        QDeadlineTimer deadline(5000);
        while (answers.size() == before && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_EQ(answers.size(), before + 1) << "value " << value;
        EXPECT_EQ(answers.back(), PortalColorScheme::fromPortalValue(value));
    }
}

// A bus that refuses the subscription (here: no match rules allowed) leaves the window as it is
// and says so in one diagnostics line; a missing bus says so too.
TEST(PortalColorSchemeTest, ARefusedSubscriptionIsNoted)
{
    panefit::testing::PrivateBus bus(R"(<limit name="max_match_rules_per_connection">0</limit>)");
    ASSERT_FALSE(bus.address.empty()) << "dbus-daemon did not start";
    QDBusConnection panefitSide = QDBusConnection::connectToBus(QString::fromStdString(bus.address), "refusing-bus");
    ASSERT_TRUE(panefitSide.isConnected());
    std::vector<std::string> notes;
    PortalColorScheme source([&](const std::string& line) { notes.push_back(line); }, panefitSide);
    source.watch([](Scheme) {});
    QDeadlineTimer deadline(5000);
    while (notes.empty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(notes.size(), 1u);
    // rfind with position 0 tests for a prefix, so whatever follows in the line is not pinned
    // down.
    EXPECT_EQ(notes[0].rfind("could not follow the desktop's light and dark switch", 0), 0u) << notes[0];
    EXPECT_FALSE(source.following());

    std::vector<std::string> noBus;
    PortalColorScheme nowhere([&](const std::string& line) { noBus.push_back(line); },
                              QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), "no-bus"));
    nowhere.watch([](Scheme) {});
    // No event loop turn happens in between: a connection that never opened is noted within
    // watch() itself, while the refusal above arrives as a reply from the bus.
    EXPECT_EQ(noBus, std::vector<std::string>{"no session bus: the desktop's light and dark switch is not followed"});
}

} // namespace
} // namespace panefit::ui
