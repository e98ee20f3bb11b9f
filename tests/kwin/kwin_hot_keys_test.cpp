// Hot keys on a real KWin session: a combination registered through the compositor's shortcut
// service, pressed through fake input, runs its action once; one that another program holds is
// refused and keeps nothing; an unregistered one is free for others again.

#include "kwin/kwin_session.h"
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

// Another program's action on the shortcut service, through a connection of its own.
class OtherProgram {
public:
    explicit OtherProgram(const std::string& address) : m_bus(connectBus(address)) {}

    // Gives the action the key; returns the keys the service gave it.
    std::vector<std::int32_t> take(std::int32_t key)
    {
        call("doRegister", [](sd_bus_message*) { return 0; });
        std::vector<std::int32_t> keys;
        sd_bus_message* reply = call("setShortcut", [&](sd_bus_message* m) {
            int r = sd_bus_message_append_array(m, 'i', &key, sizeof key);
            return r < 0 ? r : sd_bus_message_append(m, "u", 0x2u | 0x4u);
        });
        const void* data = nullptr;
        std::size_t size = 0;
        if (reply && sd_bus_message_read_array(reply, 'i', &data, &size) >= 0)
            keys.assign(static_cast<const std::int32_t*>(data), static_cast<const std::int32_t*>(data) + size / 4);
        sd_bus_message_unref(reply);
        return keys;
    }
    void release() { sd_bus_message_unref(call("unRegister", [](sd_bus_message*) { return 0; })); }
    // The actions the service keeps for a component.
    std::size_t actionsOf(const std::string& component)
    {
        sd_bus_message* m = nullptr;
        sd_bus_message* reply = nullptr;
        sd_bus_error error = SD_BUS_ERROR_NULL;
        std::size_t n = 0;
        if (sd_bus_message_new_method_call(m_bus.get(), &m, "org.kde.kglobalaccel", "/kglobalaccel",
                                           "org.kde.KGlobalAccel", "allActionsForComponent") >= 0 &&
            sd_bus_message_append(m, "as", 4, component.c_str(), "", "", "") >= 0 &&
            sd_bus_call(m_bus.get(), m, 5'000'000, &error, &reply) >= 0 && sd_bus_message_enter_container(reply, 'a', "as") > 0)
            while (sd_bus_message_skip(reply, "as") > 0)
                ++n;
        sd_bus_message_unref(reply);
        sd_bus_message_unref(m);
        sd_bus_error_free(&error);
        return n;
    }

private:
    template <typename Fill>
    sd_bus_message* call(const char* method, Fill fill)
    {
        sd_bus_message* m = nullptr;
        sd_bus_message* reply = nullptr;
        sd_bus_error error = SD_BUS_ERROR_NULL;
        if (sd_bus_message_new_method_call(m_bus.get(), &m, "org.kde.kglobalaccel", "/kglobalaccel",
                                           "org.kde.KGlobalAccel", method) >= 0 &&
            sd_bus_message_append(m, "as", 4, "other", "grab", "Other", "Grab") >= 0 && fill(m) >= 0)
            sd_bus_call(m_bus.get(), m, 5'000'000, &error, &reply);
        sd_bus_message_unref(m);
        sd_bus_error_free(&error);
        return reply;
    }

    Bus m_bus;
};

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
