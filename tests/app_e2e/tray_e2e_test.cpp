// The tray icon on both tray protocols: an XEmbed tray (trayer) on a private X server, and a
// StatusNotifier host faked on a private session bus. Either way a click pops Panefit's own menu,
// and nothing of it is handed to the host as an exported menu.

#include "panefit_session.h"

#include <gmock/gmock.h>

#include <xcb/xcb.h>

#include <poll.h>

#include <csignal>

#include <fstream>
#include <memory>
#include <sstream>
#include <thread>


namespace panefit::e2e {
namespace {

using namespace std::chrono_literals;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

class TrayTest : public PanefitSessionTest {
protected:
    std::vector<MonitorSpec> monitors() const override { return {{"Main", 0, 0, 1280, 800, true}}; }
    std::pair<int, int> rootSize() const override { return {1280, 800}; }

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PanefitSessionTest::SetUp());
        // A finished tour, so that no window but the menu ever shows.
        std::filesystem::create_directories(dataFolder);
        std::ofstream(dataFolder / "settings.json") << R"({"onboardingCompleted": true})";
    }

    pid_t startPanefit()
    {
        const pid_t pid = panefit->start({}, environment());
        EXPECT_TRUE(waitForDiagnostic(dataFolder, "launch: v", 20s)) << panefit->output(pid);
        return pid;
    }

    std::string text(const std::string& logName)
    {
        std::ifstream in(session->workDir() / (logName + ".log"));
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Windows of this program that are mapped and viewable, by kind.
    struct Shown {
        int popups = 0;                        // override-redirect top-level windows: menus
        std::optional<ServerRect> embedded;    // a window inside another program's window: the tray icon
    };
    Shown shown()
    {
        Shown out;
        walk(probe->root(), out);
        return out;
    }

    // The icon once the tray has made room for it, wholly inside the tray's window: just after
    // docking the tray may still have its empty width, with the icon hanging off its edge (and
    // off the screen), where a click misses it.
    std::optional<ServerRect> placedIcon()
    {
        const std::optional<ServerRect> icon = shown().embedded;
        if (!icon)
            return std::nullopt;
        for (xcb_window_t tray : probe->windowsOfClass("trayer"))
            if (const std::optional<ServerRect> t = probe->frame(tray);
                t && icon->x >= t->x && icon->y >= t->y && icon->x + icon->width <= t->x + t->width &&
                icon->y + icon->height <= t->y + t->height)
                return icon;
        return std::nullopt;
    }

    // A window of another program holding the focus, as the user's work does when they click the
    // tray; nothing when it never got the focus.
    std::optional<xcb_window_t> focusedClient()
    {
        session->spawn(
            {E2E_TEST_CLIENT, "--class", "TrayTarget", "--title", "Target", "--geometry", "500x400+500+300"}, "target");
        const std::optional<xcb_window_t> target = probe->waitForWindow("TrayTarget");
        if (!target || !probe->waitUntil([&] { return probe->activeWindow() == target; }, 10s))
            return std::nullopt;
        return target;
    }

    // The window that has the keyboard focus now (the root where the focus follows the pointer or
    // is nowhere), watched from here on for the focus going to a keyboard grab.
    xcb_window_t watchFocus()
    {
        xcb_connection_t* c = probe->raw();
        std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> focus(
            xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr), &std::free);
        const xcb_window_t w = focus && focus->focus > XCB_INPUT_FOCUS_POINTER_ROOT ? focus->focus : probe->root();
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr), &std::free);
        const std::uint32_t mask = (attributes ? attributes->your_event_mask : 0) | XCB_EVENT_MASK_FOCUS_CHANGE;
        xcb_change_window_attributes(c, w, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(c);
        return w;
    }

    // Starts a tray and Panefit, clicks its icon and waits until the open menu holds the keyboard,
    // so that the global grabs cannot fire: only the menu's own rows can. Qt takes the grab only
    // once the menu is on screen, and keys pressed before go elsewhere.
    void openMenuFromTheTray()
    {
        session->spawn({"trayer", "--edge", "top", "--align", "right", "--widthtype", "request", "--height", "28",
                        "--SetDockType", "true"},
                       "trayer");
        startPanefit();
        std::optional<ServerRect> icon;
        ASSERT_TRUE(probe->waitUntil([&] { return (icon = placedIcon()).has_value(); }, 10s))
            << "the icon never went into the tray";
        const xcb_window_t focus = watchFocus();
        ASSERT_EQ(session->run({"xdotool", "mousemove", std::to_string(icon->x + 4), std::to_string(icon->y + 4),
                                "click", "1"}),
                  0);
        ASSERT_TRUE(waitForMenuHoldingTheKeyboard(focus, 10s)) << "no menu holding the keyboard";
    }
    // Types `keys` (keysyms) one by one, modifiers first, as a keyboard sends them (none of them
    // alone may close the menu, or the rest would race its released grab), and waits for the menu
    // to close and the row's placement to be made.
    void typeARowsKeys(std::initializer_list<std::uint32_t> keys, const std::string& placement)
    {
        for (std::uint32_t key : keys)
            probe->key(key, true);
        for (auto key = std::rbegin(keys); key != std::rend(keys); ++key)
            probe->key(*key, false);
        EXPECT_TRUE(probe->waitUntil([&] { return shown().popups == 0; }, 10s)) << "the menu stayed open";
        ASSERT_TRUE(probe->waitUntil(
            [&] {
                for (const std::string& line : diagnostics(dataFolder))
                    if (line.starts_with("move: " + placement + " "))
                        return true;
                return false;
            },
            10s))
            << ::testing::PrintToString(diagnostics(dataFolder));
    }
    static constexpr std::uint32_t control = 0xffe3, alt = 0xffe9, super = 0xffeb, shift = 0xffe1;

    // Waits until the menu is on screen and holds the keyboard, which `watched` (from
    // watchFocus(), taken before the click) then has lost to a grab. Qt asks for the menu's grab
    // once, just after the menu is mapped: a grab tried here to find out whether the keyboard is
    // held could win that moment, and the menu would never hold the keyboard. Only watching is
    // safe.
    ::testing::AssertionResult waitForMenuHoldingTheKeyboard(xcb_window_t watched, std::chrono::milliseconds limit)
    {
        xcb_connection_t* c = probe->raw();
        bool grabbed = false;
        std::ostringstream seen; // the focus events, for a failure's message
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
                const int type = e->response_type & 0x7f;
                const auto* f = reinterpret_cast<const xcb_focus_in_event_t*>(e);
                if (type == XCB_FOCUS_OUT || type == XCB_FOCUS_IN)
                    seen << (type == XCB_FOCUS_OUT ? " out" : " in") << "(window " << f->event << " mode "
                         << int(f->mode) << " detail " << int(f->detail) << ")";
                if (type == XCB_FOCUS_OUT && f->event == watched && f->mode == XCB_NOTIFY_MODE_GRAB)
                    grabbed = true;
                if (type == XCB_FOCUS_IN && f->event == watched && f->mode == XCB_NOTIFY_MODE_UNGRAB)
                    grabbed = false;
                std::free(e);
            }
            const int popups = shown().popups;
            if (grabbed && popups == 1)
                return ::testing::AssertionSuccess();
            if (std::chrono::steady_clock::now() >= deadline || xcb_connection_has_error(c)) {
                std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> focus(
                    xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr), &std::free);
                return ::testing::AssertionFailure()
                       << "menus shown " << popups << ", watched window " << watched << ", focus now "
                       << (focus ? focus->focus : 0) << ", focus events:" << seen.str();
            }
            pollfd p{xcb_get_file_descriptor(c), POLLIN, 0};
            poll(&p, 1, 20);
        }
    }

private:
    bool isPanefit(xcb_window_t w)
    {
        xcb_connection_t* c = probe->raw();
        auto cookie = xcb_get_property(c, 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256);
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(xcb_get_property_reply(c, cookie, nullptr),
                                                                             &std::free);
        if (!reply)
            return false;
        const std::string value(static_cast<const char*>(xcb_get_property_value(reply.get())),
                                static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
        return value.find("panefit") != std::string::npos;
    }
    void walk(xcb_window_t parent, Shown& out)
    {
        xcb_connection_t* c = probe->raw();
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
            xcb_query_tree_reply(c, xcb_query_tree(c, parent), nullptr), &std::free);
        if (!tree)
            return;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            const xcb_window_t w = children[i];
            std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
                xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr), &std::free);
            if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
                continue;
            const bool ours = isPanefit(w);
            if (ours && attributes->override_redirect && parent == probe->root()) {
                ++out.popups;
            } else if (ours && parent != probe->root() && !out.embedded) {
                // The icon is a small window of ours inside the tray's (Qt makes it override-redirect
                // as well); a managed window of ours sits in a large frame.
                const std::optional<ServerRect> rect = rootRect(w);
                if (rect && rect->width <= 64 && rect->height <= 64)
                    out.embedded = rect;
            }
            walk(w, out);
        }
    }
    std::optional<ServerRect> rootRect(xcb_window_t w)
    {
        xcb_connection_t* c = probe->raw();
        std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> g(
            xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr), &std::free);
        std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> t(
            xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, probe->root(), 0, 0), nullptr),
            &std::free);
        if (!g || !t)
            return std::nullopt;
        return ServerRect{t->dst_x, t->dst_y, g->width, g->height};
    }
};

TEST_F(TrayTest, AClickOnTheIconInAnXEmbedTrayPopsPanefitsMenu)
{
    // A window in front, as when a user clicks the tray: the menu's grab shows as that window
    // losing the keyboard.
    ASSERT_TRUE(focusedClient());
    session->spawn({"trayer", "--edge", "top", "--align", "right", "--widthtype", "request", "--height", "28",
                    "--SetDockType", "true"},
                   "trayer");
    ASSERT_TRUE(probe->waitUntil([&] { return !probe->windowsOfClass("trayer").empty(); }, 10s));
    startPanefit();
    std::optional<ServerRect> icon;
    ASSERT_TRUE(probe->waitUntil([&] { return (icon = placedIcon()).has_value(); }, 10s))
        << "the icon never went into the tray";
    EXPECT_EQ(shown().popups, 0);

    const int x = icon->x + static_cast<int>(icon->width) / 2;
    const int y = icon->y + static_cast<int>(icon->height) / 2;
    xcb_window_t focus = watchFocus();
    ASSERT_EQ(session->run({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", "1"}), 0);
    // Escape reaches the menu only once it holds the keyboard.
    ASSERT_TRUE(waitForMenuHoldingTheKeyboard(focus, 10s)) << "no menu holding the keyboard after a click";
    // Escape closes it again; the program runs on.
    ASSERT_EQ(session->run({"xdotool", "key", "Escape"}), 0);
    EXPECT_TRUE(probe->waitUntil([&] { return shown().popups == 0; }, 10s));
    // A context click pops the same menu.
    focus = watchFocus();
    ASSERT_EQ(session->run({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", "3"}), 0);
    EXPECT_TRUE(waitForMenuHoldingTheKeyboard(focus, 10s)) << "no menu after a context click";
}

TEST_F(TrayTest, ARowsKeysPressedWhileTheMenuIsOpenPlaceTheFocusedWindow)
{
    const std::optional<xcb_window_t> target = focusedClient();
    ASSERT_TRUE(target);
    ASSERT_NO_FATAL_FAILURE(openMenuFromTheTray());
    constexpr std::uint32_t left = 0xff51;
    ASSERT_NO_FATAL_FAILURE(typeARowsKeys({control, alt, super, left}, "leftHalf"));
    EXPECT_EQ(probe->frame(*target)->x, 0);
}

TEST_F(TrayTest, ARowsKeysWithShiftOnADigitFindTheRowThoughTheyArriveShifted)
{
    // Ctrl+Alt+Shift+1 reaches the menu as "!" on the "1" key.
    std::ofstream(dataFolder / "settings.json") << R"({"onboardingCompleted": true, "shortcuts": )"
                                                << R"(["topLeftSixth", {"keyCode": 18, "modifiers": 917504}]})";
    const std::optional<xcb_window_t> target = focusedClient();
    ASSERT_TRUE(target);
    ASSERT_NO_FATAL_FAILURE(openMenuFromTheTray());
    ASSERT_NO_FATAL_FAILURE(typeARowsKeys({control, alt, shift, '1'}, "topLeftSixth"));
    EXPECT_EQ(probe->frame(*target)->x, 0);
}

TEST_F(TrayTest, WhileAMovedWindowIsWatchedALinkIsAnsweredAndTheMenuOpens)
{
    const std::optional<xcb_window_t> target = focusedClient();
    ASSERT_TRUE(target);
    session->spawn({"trayer", "--edge", "top", "--align", "right", "--widthtype", "request", "--height", "28",
                    "--SetDockType", "true"},
                   "trayer");
    startPanefit();
    std::optional<ServerRect> icon;
    ASSERT_TRUE(probe->waitUntil([&] { return (icon = placedIcon()).has_value(); }, 10s));

    // The left half by its keys: the window moves at once, and is then watched for a couple of
    // seconds (a client may still resize itself) before the move's line is written.
    for (std::uint32_t key : {control, alt, super, 0xff51u})
        probe->key(key, true);
    for (std::uint32_t key : {0xff51u, super, alt, control})
        probe->key(key, false);
    ASSERT_TRUE(probe->waitUntil([&] { return probe->frame(*target) == ServerRect{0, 0, 640, 800}; }, 5s));

    // Meanwhile a second start hands a link over (a layout there is none of: it is taken, and no
    // window opens to take the focus from the menu) and the tray menu opens: the loop is free.
    const pid_t forwarder = panefit->start({"panefit://layout/Elsewhere"}, environment());
    EXPECT_EQ(panefit->waitForExit(forwarder, 10s), 0) << panefit->output(forwarder);
    const xcb_window_t focus = watchFocus();
    ASSERT_EQ(session->run({"xdotool", "mousemove", std::to_string(icon->x + 4), std::to_string(icon->y + 4), "click",
                            "1"}),
              0);
    ASSERT_TRUE(waitForMenuHoldingTheKeyboard(focus, 10s)) << "no menu holding the keyboard";
    auto indexOf = [&](const std::string& prefix) {
        const auto lines = diagnostics(dataFolder);
        const auto at = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(prefix); });
        return at == lines.end() ? -1 : static_cast<int>(at - lines.begin());
    };
    EXPECT_GE(indexOf("link: "), 0) << ::testing::PrintToString(diagnostics(dataFolder));
    EXPECT_EQ(indexOf("move: "), -1) << "the menu opened while the moved window was still watched: "
                                     << ::testing::PrintToString(diagnostics(dataFolder));

    // The move is reported once the window has kept still, after the link.
    ASSERT_TRUE(probe->waitUntil([&] { return indexOf("move: leftHalf ") >= 0; }, 10s))
        << ::testing::PrintToString(diagnostics(dataFolder));
    EXPECT_LT(indexOf("link: "), indexOf("move: leftHalf "));
}

TEST_F(TrayTest, ATrayThatStartsAfterPanefitStillGetsTheIcon)
{
    const pid_t pid = startPanefit();
    EXPECT_TRUE(waitForDiagnostic(dataFolder, "tray: no system tray", 5s));
    session->spawn({"trayer", "--edge", "top", "--align", "right", "--widthtype", "request", "--height", "28",
                    "--SetDockType", "true"},
                   "trayer");
    EXPECT_TRUE(probe->waitUntil([&] { return shown().embedded.has_value(); }, 10s))
        << "the icon never went into the late tray" << panefit->output(pid);
}

TEST_F(TrayTest, AStatusNotifierHostsContextMenuPopsPanefitsMenuAndNoMenuIsExported)
{
    // A StatusNotifier host on the session's bus.
    const pid_t watcher = session->spawn({FAKE_SNI_WATCHER, "ContextMenu"}, "watcher");
    (void)watcher;
    ASSERT_TRUE(probe->waitUntil([&] { return text("watcher").find("ready") != std::string::npos; }, 10s))
        << text("watcher");
    const pid_t pid = startPanefit();
    ASSERT_TRUE(probe->waitUntil([&] { return text("watcher").find("called ContextMenu") != std::string::npos; }, 20s))
        << text("watcher") << panefit->output(pid);
    const std::string report = text("watcher");
    EXPECT_THAT(report, HasSubstr("registered "));
    // No DBusMenu: the item names Qt's "no menu" path and exports nothing beside itself.
    EXPECT_THAT(report, HasSubstr("menu-property /NO_DBUSMENU\n"));
    EXPECT_THAT(report, HasSubstr("nodes StatusNotifierItem\n"));
    EXPECT_TRUE(probe->waitUntil([&] { return shown().popups == 1; }, 10s)) << "no menu on ContextMenu";
    // Over StatusNotifier nothing is embedded in a tray.
    EXPECT_FALSE(shown().embedded.has_value());
}

TEST_F(TrayTest, AStatusNotifierHostsActivatePopsTheMenuToo)
{
    session->spawn({FAKE_SNI_WATCHER, "Activate"}, "watcher");
    ASSERT_TRUE(probe->waitUntil([&] { return text("watcher").find("ready") != std::string::npos; }, 10s));
    startPanefit();
    ASSERT_TRUE(probe->waitUntil([&] { return text("watcher").find("called Activate") != std::string::npos; }, 20s))
        << text("watcher");
    EXPECT_TRUE(probe->waitUntil([&] { return shown().popups == 1; }, 10s)) << "no menu on Activate";
}

TEST_F(TrayTest, AStatusNotifierWatcherThatNeverAnswersHoldsNothingUp)
{
    // A hung panel: it owns the watcher's name on the session's bus and answers no call.
    session->spawn({FAKE_SNI_WATCHER, "silent"}, "watcher");
    ASSERT_TRUE(probe->waitUntil([&] { return text("watcher").find("ready") != std::string::npos; }, 10s));
    const auto started = std::chrono::steady_clock::now();
    const pid_t pid = startPanefit();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s) << "the launch waited for the watcher";

    // The running copy's loop is free: a second start is answered at once.
    const pid_t second = panefit->start({}, environment());
    EXPECT_EQ(panefit->waitForExit(second, 5s), 0) << panefit->output(second);
    // The registration's time limit passes, and Panefit says so and runs on.
    EXPECT_TRUE(waitForDiagnostic(dataFolder, "tray: the StatusNotifier watcher did not take the icon", 10s))
        << text("watcher");
    EXPECT_TRUE(panefit->running(pid));
    panefit->signal(pid, SIGTERM);
    EXPECT_EQ(panefit->waitForExit(pid, 5s), 0);
}

TEST_F(TrayTest, AStatusNotifierWatcherThatStartsAfterPanefitGetsTheIcon)
{
    const pid_t pid = startPanefit();
    EXPECT_TRUE(waitForDiagnostic(dataFolder, "tray: no system tray", 10s));
    session->spawn({FAKE_SNI_WATCHER, "ContextMenu"}, "watcher");
    ASSERT_TRUE(probe->waitUntil([&] { return text("watcher").find("called ContextMenu") != std::string::npos; }, 20s))
        << text("watcher") << panefit->output(pid);
    EXPECT_THAT(text("watcher"), HasSubstr("menu-property /NO_DBUSMENU\n"));
    EXPECT_TRUE(probe->waitUntil([&] { return shown().popups == 1; }, 10s)) << "no menu on ContextMenu";
    EXPECT_TRUE(waitForDiagnostic(dataFolder, "tray: icon registered with the StatusNotifier watcher", 5s));
}

TEST_F(TrayTest, WithoutAnyTrayPanefitSaysSoAndRunsOn)
{
    const pid_t pid = startPanefit();
    EXPECT_TRUE(waitForDiagnostic(dataFolder, "tray: no system tray", 5s));
    EXPECT_TRUE(panefit->running(pid));
    EXPECT_EQ(shown().popups, 0);
}

} // namespace
} // namespace panefit::e2e
