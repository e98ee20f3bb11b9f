// The hot keys against a stand-in for the compositor's shortcut service on a private bus: what they
// ask of it, what they make of its answers and signals, and what they leave behind.

#include "kwin/fake_shortcut_service.h"
#include "kwin/test_bus.h"
#include "platform/kwin/kwin_hot_keys.h"
#include "platform/sim/virtual_time.h"
#include "support/private_bus.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>

namespace panefit::kwin {
namespace {

using testing::FakeShortcutService;

constexpr std::uint64_t control = 0x40000, option = 0x80000;
constexpr std::uint16_t left = 123, right = 124, up = 126, keypadOne = 83;
constexpr std::int32_t controlAltLeft = 0x0C000000 | 0x01000012;
constexpr std::int32_t controlAltEnd = 0x0C000000 | 0x01000011; // keypad 1 without Num Lock, on KWin 5

using testing::Bus;

using testing::connectBus;

class KWinHotKeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(privateBus.address.empty());
        ASSERT_TRUE(service.ok());
        ASSERT_TRUE(client);
    }

    // Hands the client every signal the service has sent so far, as the main loop would.
    void deliver()
    {
        sd_bus_error error = SD_BUS_ERROR_NULL;
        EXPECT_GE(sd_bus_call_method(client.get(), "org.kde.kglobalaccel", FakeShortcutService::syncPath,
                                     FakeShortcutService::syncInterface, "sync", &error, nullptr, ""),
                  0);
        sd_bus_error_free(&error);
        while (sd_bus_process(client.get(), nullptr) > 0) {
        }
    }

    // Sends from a connection that is not the service's; returns once the bus has passed it on.
    void sendFromAnotherConnection(const std::function<void(sd_bus*)>& send)
    {
        Bus other = connectBus(privateBus.address);
        ASSERT_TRUE(other);
        send(other.get());
        // The bus passes a connection's messages on in order, before it answers its next call.
        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_call_method(other.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId",
                           &error, nullptr, "");
        sd_bus_error_free(&error);
    }

    // The layout the hot keys read, a US keyboard unless a test writes another.
    std::string kxkbrc(const std::string& layout = "us")
    {
        const auto path = (home.path() / "kxkbrc").string();
        std::ofstream(path) << "[Layout]\nLayoutList=" << layout << "\nUse=true\n";
        return path;
    }

    std::size_t actionsOf(const std::string& component)
    {
        std::size_t n = 0;
        for (const auto& [id, action] : service.actions())
            n += id.first == component;
        return n;
    }

    testing::TempHome home;
    testing::PrivateBus privateBus;
    FakeShortcutService service{privateBus.address};
    Bus client = connectBus(privateBus.address);
    sim::VirtualTime time;
};

TEST_F(KWinHotKeysTest, RegistrationHoldsExactlyTheKeyAndAPressRunsTheActionOnceOnTheLoop)
{
    KWinHotKeys keys(client.get(), time, "panefit", "Panefit", kxkbrc());
    int runs = 0;
    const auto r = keys.registerHotKey(left, control | option, [&] { ++runs; });
    ASSERT_TRUE(r.isRegistered());
    EXPECT_EQ(r.code, 0);
    const auto actions = service.actions();
    ASSERT_EQ(actions.size(), 1u);
    const auto& [id, action] = *actions.begin();
    EXPECT_EQ(id.first, "panefit");
    EXPECT_EQ(action.keys, std::vector<std::int32_t>{controlAltLeft});
    EXPECT_EQ(action.flags, 0x2u | 0x4u); // grabbed now, with exactly these keys

    // A held key: the service repeats the press until the release.
    for (int i = 0; i < 3; ++i)
        service.press("panefit", id.second);
    deliver();
    EXPECT_EQ(runs, 0) << "the action runs on the loop, not inside the bus's dispatch";
    time.runUntilIdle();
    EXPECT_EQ(runs, 1);

    service.release("panefit", id.second);
    service.press("panefit", id.second);
    deliver();
    time.runUntilIdle();
    EXPECT_EQ(runs, 2);

    // Presses of another component's action, or of an action this object does not hold, do nothing.
    service.release("panefit", id.second);
    service.press("other", id.second);
    service.press("panefit", "hotkey-99");
    deliver();
    time.runUntilIdle();
    EXPECT_EQ(runs, 2);
}

TEST_F(KWinHotKeysTest, TheDesktopsShortcutSettingsListEachActionUnderItsTitle)
{
    KWinHotKeys keys(client.get(), time, "panefit", "Panefit", kxkbrc());
    ASSERT_TRUE(keys.registerTitledHotKey(left, control | option, "Left Half", [] {}).isRegistered());
    ASSERT_TRUE(keys.registerTitledHotKey(right, control | option, "Layout: Desk", [] {}).isRegistered());
    // Without a title the action still has a name people can tell apart.
    const auto untitled = keys.registerHotKey(up, control | option, [] {});
    ASSERT_TRUE(untitled.isRegistered());
    std::vector<std::string> titles;
    for (const auto& [id, action] : service.actions()) {
        EXPECT_EQ(action.componentTitle, "Panefit");
        titles.push_back(action.title);
    }
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(titles, (std::vector<std::string>{"Hot key " + std::to_string(untitled.id), "Layout: Desk", "Left Half"}));
}

TEST_F(KWinHotKeysTest, CombinationAnotherProgramHoldsIsRefusedAndKeepsNothing)
{
    KWinHotKeys keys(client.get(), time, "panefit", "Panefit", kxkbrc());
    service.hold("other", "grab", controlAltLeft);
    const auto r = keys.registerHotKey(left, control | option, [] {});
    EXPECT_EQ(r.status, HotKeyStatus::refused);
    EXPECT_EQ(r.code, hotKeyCode::exists);
    EXPECT_EQ(actionsOf("panefit"), 0u);

    // One form of a keypad key held elsewhere is enough to refuse it: that press would go there.
    service.hold("other", "end", controlAltEnd);
    const auto keypad = keys.registerHotKey(keypadOne, control | option, [] {});
    EXPECT_EQ(keypad.status, HotKeyStatus::refused);
    EXPECT_EQ(actionsOf("panefit"), 0u);
    EXPECT_EQ(keypad.id, r.id + 1);
}

TEST_F(KWinHotKeysTest, SecondRegistrationOfOneCombinationIsRefused)
{
    KWinHotKeys keys(client.get(), time, "panefit", "Panefit", kxkbrc());
    EXPECT_TRUE(keys.registerHotKey(left, control | option, [] {}).isRegistered());
    EXPECT_EQ(keys.registerHotKey(left, control | option, [] {}).status, HotKeyStatus::refused);
    EXPECT_EQ(actionsOf("panefit"), 1u);
}

TEST_F(KWinHotKeysTest, UnregisteringFreesTheKeyAndDropsAPressNotYetRun)
{
    KWinHotKeys keys(client.get(), time, "panefit", "Panefit", kxkbrc());
    int runs = 0;
    const auto r = keys.registerHotKey(left, control | option, [&] { ++runs; });
    ASSERT_TRUE(r.isRegistered());
    service.press("panefit", "hotkey-" + std::to_string(r.id));
    deliver();
    keys.unregisterHotKey(r.id);
    time.runUntilIdle();
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(actionsOf("panefit"), 0u);
    keys.unregisterHotKey(r.id); // again, and an id never given: nothing happens
    keys.unregisterHotKey(4711);

    KWinHotKeys other(client.get(), time, "other", "Other", kxkbrc());
    EXPECT_TRUE(other.registerHotKey(left, control | option, [] {}).isRegistered());
}

TEST_F(KWinHotKeysTest, ActionsAnEarlierRunLeftAreRemovedAndDestructionReleasesEverything)
{
    service.hold("panefit", "hotkey-7", controlAltLeft);
    service.hold("other", "grab", controlAltEnd);
    int runs = 0;
    {
        KWinHotKeys keys(client.get(), time, "panefit", "Panefit", kxkbrc());
        EXPECT_EQ(actionsOf("panefit"), 0u);
        EXPECT_EQ(actionsOf("other"), 1u);
        const auto r = keys.registerHotKey(left, control | option, [&] { ++runs; });
        ASSERT_TRUE(r.isRegistered());
        service.press("panefit", "hotkey-" + std::to_string(r.id));
        deliver();
    }
    EXPECT_EQ(actionsOf("panefit"), 0u);
    time.runUntilIdle(); // the press delivered before the end finds nothing to run
    EXPECT_EQ(runs, 0);
}

TEST_F(KWinHotKeysTest, KeyIsTakenAsTheLayoutTypesIt)
{
    // The "1" of a French keyboard types "&" plainly and "1" with Shift, which the press then lacks.
    KWinHotKeys keys(client.get(), time, "panefit", "Panefit", kxkbrc("fr"));
    constexpr std::uint16_t one = 18;
    ASSERT_TRUE(keys.registerHotKey(one, control | option, [] {}).isRegistered());
    ASSERT_TRUE(keys.registerHotKey(one, control | option | 0x20000, [] {}).isRegistered());
    std::vector<std::vector<std::int32_t>> given;
    for (const auto& [id, action] : service.actions())
        given.push_back(action.keys);
    EXPECT_EQ(given, (std::vector<std::vector<std::int32_t>>{{0x0C000000 | '&'}, {0x0C000000 | '1'}}));
}

TEST_F(KWinHotKeysTest, NewKeyboardLayoutMovesKeysAndLosesThoseAnotherProgramHolds)
{
    KWinHotKeys keys(client.get(), time, "panefit", "Panefit", kxkbrc("us"));
    std::vector<std::string> diagnostics;
    keys.onDiagnostic = [&](const std::string& line) { diagnostics.push_back(line); };
    constexpr std::uint16_t one = 18;
    constexpr std::int32_t controlAlt = 0x0C000000;
    const auto plainOne = keys.registerHotKey(one, control | option, [] {});
    const auto shiftedOne = keys.registerHotKey(one, control | option | 0x20000, [] {});
    const auto arrow = keys.registerHotKey(left, control | option, [] {});
    ASSERT_TRUE(plainOne.isRegistered() && shiftedOne.isRegistered() && arrow.isRegistered());
    service.hold("other", "ampersand", controlAlt | '&');

    // The keyboard settings write the new layout, then announce it.
    kxkbrc("fr");
    sendFromAnotherConnection([](sd_bus* settings) {
        sd_bus_emit_signal(settings, "/Layouts", "org.kde.keyboard", "reloadConfig", "");
    });
    deliver();
    EXPECT_EQ(actionsOf("panefit"), 3u) << "nothing changes before the loop turns";
    time.runUntilIdle();

    auto keysOf = [&](std::uint32_t id) {
        const auto actions = service.actions();
        auto it = actions.find({"panefit", "hotkey-" + std::to_string(id)});
        return it == actions.end() ? std::nullopt : std::optional(it->second.keys);
    };
    EXPECT_EQ(keysOf(plainOne.id), std::nullopt) << "French \"1\" is \"&\", which another program holds";
    EXPECT_EQ(keysOf(shiftedOne.id), std::vector<std::int32_t>{controlAlt | '1'});
    EXPECT_EQ(keysOf(arrow.id), std::vector<std::int32_t>{controlAltLeft});
    ASSERT_EQ(diagnostics.size(), 1u);
    EXPECT_NE(diagnostics[0].find("lost"), std::string::npos) << diagnostics[0];
    keys.unregisterHotKey(plainOne.id); // already gone: nothing happens
    EXPECT_EQ(actionsOf("panefit"), 2u);
}

TEST_F(KWinHotKeysTest, SignalFromAnotherSenderIsIgnored)
{
    KWinHotKeys keys(client.get(), time, "panefit", "Panefit", kxkbrc());
    int runs = 0;
    const auto r = keys.registerHotKey(left, control | option, [&] { ++runs; });
    ASSERT_TRUE(r.isRegistered());
    const std::string name = "hotkey-" + std::to_string(r.id);
    sendFromAnotherConnection([&](sd_bus* intruder) {
        sd_bus_emit_signal(intruder, "/component/panefit", "org.kde.kglobalaccel.Component", "globalShortcutPressed",
                           "ssx", "panefit", name.c_str(), std::int64_t{0});
    });
    deliver();
    time.runUntilIdle();
    EXPECT_EQ(runs, 0);
}

TEST_F(KWinHotKeysTest, FailuresAreReportedAndLeaveNothingBehind)
{
    // No connection, and a code without a key.
    KWinHotKeys unconnected(nullptr, time);
    EXPECT_EQ(unconnected.registerHotKey(left, control, [] {}).status, HotKeyStatus::failed);
    KWinHotKeys keys(client.get(), time, "panefit", "Panefit", kxkbrc());
    const auto noKey = keys.registerHotKey(52, control, [] {});
    EXPECT_EQ(noKey.status, HotKeyStatus::noSuchKey);
    EXPECT_EQ(noKey.code, hotKeyCode::invalid);

    // A service that does not answer: the registration gives up and is removed once it answers.
    service.setStalled(true);
    const auto stalled = keys.registerHotKey(left, control | option, [] {});
    EXPECT_EQ(stalled.status, HotKeyStatus::failed);
    EXPECT_EQ(stalled.code, hotKeyCode::failed);
    service.setStalled(false);
    deliver();
    EXPECT_EQ(actionsOf("panefit"), 0u);
}

TEST(KWinHotKeysWithoutService, RegistrationFails)
{
    testing::PrivateBus privateBus;
    Bus client = connectBus(privateBus.address);
    ASSERT_TRUE(client);
    sim::VirtualTime time;
    KWinHotKeys keys(client.get(), time, "panefit", "Panefit", "");
    EXPECT_EQ(keys.registerHotKey(left, control | option, [] {}).status, HotKeyStatus::failed);
}

TEST(KWinHotKeysComponentPath, OnlyAsciiLettersDigitsAndUnderscoresStay)
{
    EXPECT_EQ(KWinHotKeys::componentPath("panefit"), "/component/panefit");
    EXPECT_EQ(KWinHotKeys::componentPath("my-app.v2_x"), "/component/my_app_v2_x");
    EXPECT_EQ(KWinHotKeys::componentPath("caf\xc3\xa9"), "/component/caf_");      // é: one UTF-16 unit
    EXPECT_EQ(KWinHotKeys::componentPath("a\xf0\x9f\x94\x91"), "/component/a__"); // a key emoji: two
}

} // namespace
} // namespace panefit::kwin
