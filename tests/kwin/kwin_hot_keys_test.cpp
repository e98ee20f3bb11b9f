// Hot keys on a real KWin session: a combination registered through the compositor's shortcut
// service, pressed through fake input, runs its action once; one that another program holds is
// refused and keeps nothing; an unregistered one is free for others again.

#include "kwin/kwin_session.h"
#include "kwin/other_shortcut_program.h"
#include "kwin/test_bus.h"
#include "platform/kwin/kwin_hot_keys.h"
#include "platform/linux/poll_loop.h"

#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <linux/input-event-codes.h>

#include <memory>
#include <string>
#include <vector>

namespace panefit::kwin {
namespace {

using namespace std::chrono_literals;
using kwintest::KWinSession;

// Command and control, as the X11 backend grabs them: the Meta (Super) key and Control.
constexpr std::uint64_t control = 0x40000, command = 0x100000;
constexpr std::uint16_t leftArrow = 123;
constexpr std::int32_t metaControlLeft = 0x10000000 | 0x04000000 | 0x01000012;

using testing::Bus;
using testing::connectBus;
using OtherProgram = testing::OtherShortcutProgram;

// Keys need no windows: one output, no Xwayland.
KWinSession::Options oneOutput()
{
    KWinSession::Options options;
    options.outputs = 1;
    options.xwayland = false;
    return options;
}

class KWinHotKeysE2E : public ::testing::Test {
protected:
    void start()
    {
        bus = connectBus(session.busAddress());
        ASSERT_TRUE(bus);
        loop.watch(sd_bus_get_fd(bus.get()), [this] { pump(); });
        keys = std::make_unique<KWinHotKeys>(bus.get(), loop, "panefit", "Panefit",
                                             (session.configHome() / "kxkbrc").string());
    }
    void pump()
    {
        while (sd_bus_process(bus.get(), nullptr) > 0) {
        }
    }
    // Runs the loop until every signal KWin sent for the keys typed so far has been handled: KWin
    // answers a call only after the signals it sent before it.
    void settle()
    {
        other->actionsOf("panefit");
        pump();
        loop.runOnce(0ms);
        loop.runOnce(0ms);
    }

    KWinSession session;
    os::PollLoop loop;
    Bus bus;
    std::unique_ptr<KWinHotKeys> keys;
    std::unique_ptr<OtherProgram> other;
};

TEST_F(KWinHotKeysE2E, PressActsOnceAndAHeldKeyDoesNotRepeatIt)
{
    PANEFIT_START_KWIN_OR_SKIP(session, oneOutput());
    start();
    other = std::make_unique<OtherProgram>(session.busAddress());
    int runs = 0;
    const auto r = keys->registerHotKey(leftArrow, command | control, [&] { ++runs; });
    ASSERT_TRUE(r.isRegistered()) << r.code;

    ASSERT_EQ(session.pressChord({KEY_LEFTMETA, KEY_LEFTCTRL}, KEY_LEFT), "");
    EXPECT_TRUE(loop.runUntil([&] { return runs > 0; }, 5s));
    settle();
    EXPECT_EQ(runs, 1);

    // Held down, the key repeats: KWin sends the press again until the key comes up.
    int pressesSeen = 0;
    sd_bus_slot* watch = nullptr;
    ASSERT_GE(sd_bus_match_signal(session.bus(), &watch, nullptr, "/component/panefit", "org.kde.kglobalaccel.Component",
                                  "globalShortcutPressed",
                                  [](sd_bus_message*, void* seen, sd_bus_error*) {
                                      ++*static_cast<int*>(seen);
                                      return 0;
                                  },
                                  &pressesSeen),
              0);
    ASSERT_EQ(session.holdChord({KEY_LEFTMETA, KEY_LEFTCTRL}, KEY_LEFT), "");
    const bool repeated = KWinSession::waitUntil(
        [&] {
            while (sd_bus_process(session.bus(), nullptr) > 0) {
            }
            loop.runOnce(0ms);
            return pressesSeen >= 3;
        },
        10s);
    ASSERT_EQ(session.releaseChord({KEY_LEFTMETA, KEY_LEFTCTRL}, KEY_LEFT), "");
    sd_bus_slot_unref(watch);
    EXPECT_TRUE(repeated) << "presses seen: " << pressesSeen;
    settle();
    EXPECT_EQ(runs, 2);

    // Other keys, and the same key with other modifiers, do nothing.
    ASSERT_EQ(session.pressChord({KEY_LEFTMETA, KEY_LEFTALT}, KEY_LEFT), "");
    ASSERT_EQ(session.pressChord({KEY_LEFTCTRL}, KEY_LEFT), "");
    settle();
    EXPECT_EQ(runs, 2);
}

TEST_F(KWinHotKeysE2E, HeldCombinationIsRefusedAndAnUnregisteredOneIsFreeForOthers)
{
    PANEFIT_START_KWIN_OR_SKIP(session, oneOutput());
    start();
    other = std::make_unique<OtherProgram>(session.busAddress());
    ASSERT_EQ(other->take(metaControlLeft), std::vector<std::int32_t>{metaControlLeft});

    int runs = 0;
    const auto refused = keys->registerHotKey(leftArrow, command | control, [&] { ++runs; });
    EXPECT_EQ(refused.status, HotKeyStatus::refused);
    EXPECT_EQ(refused.code, hotKeyCode::exists);
    EXPECT_EQ(other->actionsOf("panefit"), 0u);

    other->release();
    const auto taken = keys->registerHotKey(leftArrow, command | control, [&] { ++runs; });
    ASSERT_TRUE(taken.isRegistered()) << taken.code;
    EXPECT_EQ(other->take(metaControlLeft), std::vector<std::int32_t>{0}) << "ours now";
    other->release();

    keys->unregisterHotKey(taken.id);
    EXPECT_EQ(other->actionsOf("panefit"), 0u);
    ASSERT_EQ(session.pressChord({KEY_LEFTMETA, KEY_LEFTCTRL}, KEY_LEFT), "");
    settle();
    EXPECT_EQ(runs, 0) << "an unregistered combination does nothing";
    EXPECT_EQ(other->take(metaControlLeft), std::vector<std::int32_t>{metaControlLeft});
}

} // namespace
} // namespace panefit::kwin
