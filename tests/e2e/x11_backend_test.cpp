// The X11 backend against a real server and window manager: displays, window reads and writes,
// the window list, applications and their desktop entries, and hot keys.

#include "e2e/e2e_fixture.h"

#include "platform/key_symbols.h"

#include <gmock/gmock.h>

namespace panefit::e2e {
namespace {

using ::testing::ElementsAre;

constexpr std::uint64_t controlBit = 0x40000, optionBit = 0x80000, shiftBit = 0x20000;
constexpr std::uint32_t XK_Left = 0xff51, XK_Right = 0xff53, XK_Up = 0xff52, XK_Control_L = 0xffe3,
                        XK_Alt_L = 0xffe9, XK_Caps_Lock = 0xffe5;

Rect engineFrame(WindowAccess& access, xcb_window_t w)
{
    auto p = access.position(Element{w});
    auto s = access.size(Element{w});
    if (!p.ok() || !s.ok())
        return Rect::null();
    return Rect(*p.value, *s.value);
}

Rect fromServer(const std::optional<ServerRect>& r, Point primaryOrigin = {})
{
    if (!r)
        return Rect::null();
    return Rect(r->x - primaryOrigin.x, r->y - primaryOrigin.y, r->width, r->height);
}

// --- displays ---

TEST_F(X11Test, DisplaysArePrimaryFirstInBottomLeftSpaceWithPanelsLeftOut)
{
    // A panel 30 px high along the top of the left monitor only.
    client("PanefitPanel", {"--type", "dock", "--geometry", "1920x30+0+0", "--strut-top", "30"});
    std::vector<PlatformScreen> screens;
    ASSERT_TRUE(runUntil([&] {
        screens = m_desktop->displays().screens();
        return screens.size() == 2 && screens[0].visibleFrame.height == 1170;
    }));
    EXPECT_EQ(screens[0].name, "Left");
    EXPECT_EQ(screens[0].frame, Rect(0, 0, 1920, 1200));
    EXPECT_EQ(screens[0].visibleFrame, Rect(0, 0, 1920, 1170));
    EXPECT_EQ(screens[1].name, "Right");
    EXPECT_EQ(screens[1].frame, Rect(1920, 120, 1920, 1080));
    EXPECT_EQ(screens[1].visibleFrame, screens[1].frame);
    EXPECT_EQ(m_desktop->displays().screens(), screens) << "names and ids are stable between calls";
}

// Tooltips and menus come and go under the root all the time; one that is never shown changes no
// display, and reading the displays again must not read every window under the root again
// (which would select our events on the new window). Once it is shown with a strut, it counts.
TEST_F(X11Test, AWindowNotShownUnderTheRootCostsNoRereadUntilItIsShown)
{
    ASSERT_EQ(m_desktop->displays().screens().size(), 2u);
    xcb_connection_t* c = m_probe->raw();
    auto unshown = [&] {
        const xcb_window_t w = xcb_generate_id(c);
        const std::uint32_t overrideRedirect = 1;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, m_probe->root(), 0, 0, 1920, 40, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
        return w;
    };
    auto selectedByOthers = [&](xcb_window_t w) {
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> a(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr), &std::free);
        return a ? a->all_event_masks : 0u;
    };
    // One comes and goes; another stays hidden.
    xcb_destroy_window(c, unshown());
    const xcb_window_t panel = unshown();
    xcb_flush(c);
    ASSERT_TRUE(m_probe->pingWindowManager(std::chrono::seconds(5)));
    runUntil([] { return false; }, std::chrono::milliseconds(50));
    const auto screens = m_desktop->displays().screens();
    EXPECT_EQ(screens[0].visibleFrame, Rect(0, 0, 1920, 1200));
    EXPECT_EQ(selectedByOthers(panel) & XCB_EVENT_MASK_PROPERTY_CHANGE, 0u) << "the root's children were read again";

    // Shown as a panel the manager does not list, along the top of the left monitor.
    const std::uint32_t strut[12] = {0, 0, 40, 0, 0, 0, 0, 0, 0, 1919, 0, 0};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, panel, m_probe->atom("_NET_WM_STRUT_PARTIAL"), XCB_ATOM_CARDINAL, 32,
                        12, strut);
    xcb_map_window(c, panel);
    xcb_flush(c);
    EXPECT_TRUE(runUntil([&] { return m_desktop->displays().screens()[0].visibleFrame.height == 1160; }));
}

TEST_F(X11Test, DisplayChangesAreNoticed)
{
    int changes = 0;
    auto subscription = m_desktop->displays().observeChanges([&] { ++changes; });
    ASSERT_EQ(m_session->run({"xrandr", "--setmonitor", "Extra", "640/160x480/120+3200+700", "none"}), 0);
    ASSERT_TRUE(runUntil([&] { return changes > 0; }));
    EXPECT_EQ(m_desktop->displays().screens().size(), 3u);
}

class PrimaryOnTheRight : public X11Test {
protected:
    std::vector<MonitorSpec> monitors() const override { return primaryOnTheRight(); }
};

TEST_F(PrimaryOnTheRight, FramesAreMeasuredFromThePrimary)
{
    auto screens = m_desktop->displays().screens();
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[0].name, "Right");
    EXPECT_EQ(screens[0].frame, Rect(0, 0, 1920, 1200));
    EXPECT_EQ(screens[1].frame, Rect(-1920, 120, 1920, 1080));

    // Window frames move by the primary's root origin in both directions.
    xcb_window_t w = client("PanefitLeftWindow", {"--geometry", "400x300+100+100"});
    Point origin{1920, 0};
    EXPECT_EQ(engineFrame(m_desktop->windows(), w), fromServer(m_probe->frame(w), origin));
    auto& access = m_desktop->windows();
    ASSERT_EQ(access.setSize(Element{w}, {600, 500}), ax::success);
    ASSERT_EQ(access.setPosition(Element{w}, {-1800, 200}), ax::success);
    ASSERT_TRUE(answered(w));
    EXPECT_EQ(engineFrame(access, w), Rect(-1800, 200, 600, 500));
    EXPECT_EQ(m_probe->frame(w), (ServerRect{120, 200, 600, 500}));
}

// --- windows ---

TEST_F(X11Test, WindowsAreReadAndMovedAsTheServerHasThem)
{
    pid_t pid = 0;
    xcb_window_t w = client("PanefitFrames", {"--geometry", "400x300+100+100", "--title", "Ünïcode title"}, &pid);
    auto& access = m_desktop->windows();
    Element e{w};

    EXPECT_EQ(engineFrame(access, w), fromServer(m_probe->frame(w)));
    EXPECT_EQ(access.title(e).value, "Ünïcode title");
    EXPECT_EQ(access.pid(e), pid);
    EXPECT_EQ(access.role(e).value, "AXWindow");
    EXPECT_EQ(access.subrole(e).value, "AXStandardWindow");
    EXPECT_EQ(access.fullScreen(e).value, false);
    EXPECT_EQ(access.minimized(e).value, false);
    EXPECT_THAT(access.windows(pid).value.value_or(std::vector<Element>{}), ElementsAre(e));

    // Onto the second monitor, in one write of size, position and size again. The writes wait
    // for nothing: until the manager has answered, the window is read as it was.
    ASSERT_EQ(access.setSize(e, {960, 540}), ax::success);
    ASSERT_EQ(access.setPosition(e, {1920, 540}), ax::success);
    ASSERT_EQ(access.setSize(e, {960, 540}), ax::success);
    EXPECT_TRUE(access.writesPending(e));
    EXPECT_EQ(engineFrame(access, w), fromServer(m_probe->frame(w)));
    ASSERT_TRUE(answered(w));
    EXPECT_EQ(engineFrame(access, w), Rect(1920, 540, 960, 540));
    EXPECT_EQ(m_probe->frame(w), (ServerRect{1920, 540, 960, 540}));

    // Bad values never reach the server.
    EXPECT_EQ(access.setPosition(e, {std::nan(""), 0}), ax::illegalArgument);
    EXPECT_EQ(access.setSize(e, {-5, 100}), ax::illegalArgument);
    // Below one pixel is a size all the same: the window takes its smallest.
    EXPECT_EQ(access.setSize(e, {0.3, 0}), ax::success);
    ASSERT_TRUE(answered(w));
    EXPECT_LT(access.size(e).value.value_or(Size{}).width, 960);
    EXPECT_EQ(access.setPosition(Element{0x7ffffff}, {0, 0}), ax::invalidElement);
    EXPECT_EQ(access.title(Element{0x7ffffff}).status, ax::invalidElement);
}

// A manager that frames its clients without publishing the frame's extents, played here on the
// probe's connection as a tiling manager does it: a resize goes to the frame first, then to the
// client, then the client is told where it stands (a synthetic configure notice). A frame read
// between the first two steps is measured around the client's old size; once the notice comes,
// the frame is the one the server has, never those old margins around the new size.
class AManagerThatFramesWithoutExtents : public X11Test {
protected:
    std::string windowManager() const override { return {}; }
};

TEST_F(AManagerThatFramesWithoutExtents, AFrameReadInTheMiddleOfAResizeIsMeasuredAgainOnceItIsDone)
{
    xcb_connection_t* c = m_probe->raw();
    const xcb_window_t root = m_probe->root();
    // A 2 px border and an 18 px title bar around a 500 × 400 client.
    const xcb_window_t frame = xcb_generate_id(c), inside = xcb_generate_id(c), check = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, check, root, -10, -10, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, frame, root, 100, 100, 504, 424, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, inside, frame, 2, 20, 500, 400, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    // The manager is there before its first client, whose notices reach the backend after it.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, m_probe->atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 32,
                        1, &check);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_map_window(c, inside);
    xcb_map_window(c, frame);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, m_probe->atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 32, 1, &inside);
    xcb_flush(c);
    auto& access = m_desktop->windows();
    ASSERT_TRUE(runUntil([&] { return engineFrame(access, inside) == Rect(100, 100, 504, 424); }))
        << engineFrame(access, inside);

    // The frame grows by 300 × 200 and is read before the client follows.
    const std::uint32_t frameSize[] = {804, 624};
    xcb_configure_window(c, frame, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, frameSize);
    xcb_flush(c);
    ASSERT_TRUE(runUntil([&] { return engineFrame(access, inside) == Rect(100, 100, 804, 624); }))
        << engineFrame(access, inside);

    const std::uint32_t clientSize[] = {800, 600};
    xcb_configure_window(c, inside, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, clientSize);
    xcb_configure_notify_event_t notice{};
    notice.response_type = XCB_CONFIGURE_NOTIFY;
    notice.event = inside;
    notice.window = inside;
    notice.x = 102;
    notice.y = 120;
    notice.width = 800;
    notice.height = 600;
    xcb_send_event(c, 0, inside, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&notice));
    // Once the probe's round trip is answered, the server has sent the backend both notices.
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    EXPECT_EQ(engineFrame(access, inside), Rect(100, 100, 804, 624));
}

// A program may set any bytes as its UTF-8 title; the backend hands up valid UTF-8.
TEST_F(X11Test, ATitleThatIsNoValidUtf8ComesUpRepaired)
{
    xcb_window_t w = client("PanefitBadTitle", {"--title", "bad \xf5 title \xe2\x82"});
    EXPECT_EQ(m_desktop->windows().title(Element{w}).value, "bad \xef\xbf\xbd title \xef\xbf\xbd");
}

class WindowManagerStartsLater : public X11Test {
protected:
    bool windowManagerFirst() const override { return false; }
};

TEST_F(WindowManagerStartsLater, MovesUseWhatTheWindowManagerSupports)
{
    ASSERT_EQ(m_session->startWindowManager(), "");
    xcb_window_t w = client("PanefitLateManager", {"--geometry", "400x300+100+100"});
    auto& access = m_desktop->windows();
    ASSERT_EQ(access.setSize(Element{w}, {800, 600}), ax::success);
    ASSERT_EQ(access.setPosition(Element{w}, {200, 150}), ax::success);
    ASSERT_TRUE(answered(w));
    EXPECT_EQ(engineFrame(access, w), Rect(200, 150, 800, 600));
    EXPECT_EQ(m_probe->frame(w), (ServerRect{200, 150, 800, 600})) << "the outer frame, decorations included";
}

TEST_F(X11Test, AMaximizedWindowIsRestoredBeforeItMoves)
{
    xcb_window_t w = client("PanefitMaximized", {"--geometry", "400x300+100+100", "--state", "maximized"});
    ASSERT_TRUE(m_probe->waitUntil(
        [&] { return m_probe->frame(w) && m_probe->frame(w)->width == 1920; }, std::chrono::seconds(5)));
    auto& access = m_desktop->windows();
    ASSERT_EQ(access.setSize(Element{w}, {800, 600}), ax::success);
    ASSERT_EQ(access.setPosition(Element{w}, {200, 150}), ax::success);
    ASSERT_TRUE(answered(w));
    EXPECT_EQ(engineFrame(access, w), Rect(200, 150, 800, 600));
    EXPECT_EQ(m_probe->frame(w), (ServerRect{200, 150, 800, 600}));
    EXPECT_THAT(m_probe->states(w), ::testing::Not(::testing::Contains("_NET_WM_STATE_MAXIMIZED_VERT")));
}

TEST_F(X11Test, StatesRolesAndSubrolesComeFromTheWindowManagerHints)
{
    xcb_window_t full = client("PanefitFull", {"--state", "fullscreen"});
    xcb_window_t dialog = client("PanefitDialog", {"--type", "dialog"});
    xcb_window_t utility = client("PanefitUtility", {"--type", "utility"});
    auto& access = m_desktop->windows();
    EXPECT_EQ(access.fullScreen(Element{full}).value, true);
    EXPECT_EQ(access.subrole(Element{dialog}).value, "AXDialog");
    EXPECT_EQ(access.subrole(Element{utility}).value, "AXFloatingWindow");
}

TEST_F(X11Test, SizeStepsAndMinimumSizesAreTheWindowsOwn)
{
    // Like a terminal: 6 x 13 cells on a 4 x 4 base, at least 200 x 100.
    xcb_window_t w = client("PanefitCells",
                            {"--geometry", "484x316+50+50", "--inc", "6x13", "--base", "4x4", "--min", "200x100"});
    auto& access = m_desktop->windows();
    auto before = m_probe->frame(w);
    ASSERT_TRUE(before);
    auto decoration = m_probe->frame(w)->width - m_probe->clientRect(w)->width;
    ASSERT_EQ(access.setSize(Element{w}, {1000, 700}), ax::success);
    ASSERT_TRUE(answered(w));
    auto size = access.size(Element{w});
    ASSERT_TRUE(size.ok());
    double clientWidth = size.value->width - decoration;
    EXPECT_LE(size.value->width, 1000);
    EXPECT_GT(size.value->width, 1000 - 6);
    EXPECT_EQ(std::fmod(clientWidth - 4, 6), 0) << "whole cells";
    // The window manager keeps the minimum, give or take the last step.
    ASSERT_EQ(access.setSize(Element{w}, {50, 50}), ax::success);
    ASSERT_TRUE(answered(w));
    EXPECT_GE(access.size(Element{w}).value->width - decoration, 200 - 6);
}

TEST_F(X11Test, FocusRaiseAndTheWindowListFollowTheServer)
{
    pid_t pidA = 0, pidB = 0;
    xcb_window_t a = client("PanefitStackA", {"--geometry", "400x300+100+100"}, &pidA);
    xcb_window_t b = client("PanefitStackB", {"--geometry", "400x300+200+200"}, &pidB);
    auto& access = m_desktop->windows();

    // Activation is asked for, not waited for; the manager's notice keeps the reads true.
    auto frontmost = [&] { return m_desktop->workspace().frontmostApplication().value_or(RunningApp{}).pid; };
    ASSERT_EQ(access.setFocused(Element{a}, true), ax::success);
    // A window mapped a moment ago may still take the focus the manager gives new windows.
    ASSERT_TRUE(runUntil([&] { return frontmost() == pidA && m_probe->activeWindow() == a; }));
    EXPECT_EQ(access.focusedWindow(pidA).value, Element{a});
    std::optional<std::vector<OnScreenWindow>> list;
    ASSERT_TRUE(runUntil([&] {
        list = m_desktop->windowList().onScreenWindows();
        return list && list->size() >= 2 && (*list)[0].ownerPid == pidA;
    }));
    EXPECT_EQ((*list)[0].bounds, fromServer(m_probe->frame(a)));
    EXPECT_EQ((*list)[1].ownerPid, pidB);

    ASSERT_TRUE(m_desktop->workspace().activate(pidB));
    ASSERT_TRUE(runUntil([&] { return frontmost() == pidB && m_probe->activeWindow() == b; }));
    ASSERT_EQ(access.raise(Element{a}), ax::success);
    EXPECT_TRUE(runUntil([&] { return m_desktop->windowList().onScreenWindows()->front().ownerPid == pidA; }));
}

// --- applications ---

TEST_F(X11Test, ApplicationsAreLedToTheirDesktopEntries)
{
    std::string path = writeDesktopEntry("org.example.Panefit", "[Desktop Entry]\nType=Application\nName=Panefit Example\n"
                                                                 "Exec=" + clientProgram() +
                                                                 " --class PanefitExampleLaunched --title Launched\n"
                                                                 "StartupWMClass=PanefitExample\nIcon=example-icon\n");
    auto& workspace = m_desktop->workspace();
    EXPECT_EQ(workspace.applicationLocation("org.example.Panefit"), path);
    EXPECT_EQ(workspace.applicationIcon("org.example.Panefit"), "example-icon");
    EXPECT_EQ(workspace.applicationAt(path)->bundleID, "org.example.Panefit");
    EXPECT_FALSE(workspace.applicationLocation("org.example.Missing"));

    std::vector<RunningApp> launches, quits;
    auto onLaunch = workspace.observeLaunches([&](const RunningApp& app) { launches.push_back(app); });
    auto onQuit = workspace.observeTerminations([&](const RunningApp& app) { quits.push_back(app); });

    std::optional<RunningApp> started;
    workspace.openApplication(path, [&](std::optional<RunningApp> app) { started = app; });
    ASSERT_TRUE(started);
    m_session->adopt(started->pid);
    ASSERT_TRUE(runUntil([&] { return !workspace.runningApplications("org.example.Panefit").empty(); }));
    RunningApp app = workspace.runningApplications("org.example.Panefit").front();
    EXPECT_EQ(app.name, "Panefit Example");
    EXPECT_EQ(app.activationPolicy, ActivationPolicy::regular);
    EXPECT_FALSE(app.hidden);
    ASSERT_TRUE(runUntil([&] { return !launches.empty(); }));
    EXPECT_EQ(launches.front().bundleID, "org.example.Panefit");

    // A copy started without the launcher is known by its window class.
    pid_t direct = 0;
    client("PanefitExample", {"--title", "Direct"}, &direct);
    ASSERT_TRUE(runUntil([&] { return workspace.runningApplications("org.example.Panefit").size() == 2; }));
    EXPECT_EQ(workspace.runningApplications("org.example.Panefit").back().pid, direct);

    ASSERT_TRUE(workspace.terminate(app.pid));
    ASSERT_TRUE(runUntil([&] { return !quits.empty(); }));
    EXPECT_EQ(quits.front().pid, app.pid);
}

TEST_F(X11Test, NewWindowsOfAnApplicationAreAnnounced)
{
    std::vector<Element> created;
    pid_t pid = m_session->spawn({clientProgram(), "--class", "PanefitCreated", "--windows", "2"}, "created");
    auto subscription =
        m_desktop->windows().observeWindowCreated(pid, [&](const Element& e) { created.push_back(e); });
    ASSERT_TRUE(runUntil([&] { return created.size() == 2; }));
    EXPECT_EQ(m_desktop->windows().pid(created[0]), pid);
}

// --- hot keys ---

TEST_F(X11Test, AHotKeyActsOncePerPressWhateverTheLockKeys)
{
    int left = 0, right = 0;
    auto& keys = m_desktop->hotKeys();
    auto registration = keys.registerHotKey(123, controlBit | optionBit, [&] { ++left; });
    ASSERT_TRUE(registration.isRegistered());

    auto press = [&](std::vector<std::uint32_t> syms) {
        for (auto s : syms)
            m_probe->key(s, true);
        for (auto it = syms.rbegin(); it != syms.rend(); ++it)
            m_probe->key(*it, false);
    };
    // An unregistered combination first: once the registered one has acted, it is known that
    // the first did nothing, since the server delivers in order.
    press({XK_Control_L, XK_Alt_L, XK_Right});
    press({XK_Control_L, XK_Alt_L, XK_Left});
    ASSERT_TRUE(runUntil([&] { return left == 1; }));
    EXPECT_EQ(right, 0);

    // A held key repeats its press without a release: one action.
    m_probe->key(XK_Control_L, true);
    m_probe->key(XK_Alt_L, true);
    m_probe->key(XK_Left, true);
    m_probe->key(XK_Left, true);
    m_probe->key(XK_Left, true);
    m_probe->key(XK_Left, false);
    m_probe->key(XK_Alt_L, false);
    m_probe->key(XK_Control_L, false);
    // With Caps Lock on, the shortcut still acts.
    press({XK_Caps_Lock});
    press({XK_Control_L, XK_Alt_L, XK_Left});
    ASSERT_TRUE(runUntil([&] { return left == 3; }));
    press({XK_Caps_Lock});

    keys.unregisterHotKey(registration.id);
    ASSERT_TRUE(keys.registerHotKey(124, controlBit | optionBit, [&] { ++right; }).isRegistered());
    press({XK_Control_L, XK_Alt_L, XK_Left});
    press({XK_Control_L, XK_Alt_L, XK_Right});
    ASSERT_TRUE(runUntil([&] { return right == 1; }));
    EXPECT_EQ(left, 3) << "unregistered";
}

TEST_F(X11Test, AShortcutPressedWhileAnotherIsHeldKeepsWorking)
{
    int left = 0, up = 0;
    auto& keys = m_desktop->hotKeys();
    ASSERT_TRUE(keys.registerHotKey(123, controlBit | optionBit, [&] { ++left; }).isRegistered());
    ASSERT_TRUE(keys.registerHotKey(126, controlBit | optionBit, [&] { ++up; }).isRegistered());

    // Rolling from one arrow to the other: Up goes down while Left is held and comes up after
    // it, when the grab that Left began has ended and its release goes to the focused window.
    m_probe->key(XK_Control_L, true);
    m_probe->key(XK_Alt_L, true);
    m_probe->key(XK_Left, true);
    m_probe->key(XK_Up, true);
    m_probe->key(XK_Left, false);
    m_probe->key(XK_Up, false);
    m_probe->key(XK_Up, true);
    m_probe->key(XK_Up, false);
    m_probe->key(XK_Alt_L, false);
    m_probe->key(XK_Control_L, false);
    ASSERT_TRUE(runUntil([&] { return up == 2; })) << "Up acted " << up << " times";
    EXPECT_EQ(left, 1);
}

TEST_F(X11Test, HotKeysFollowTheirKeyToAnotherKeycode)
{
    constexpr std::uint32_t XK_F12 = 0xffc9;
    constexpr std::uint16_t control = XCB_MOD_MASK_CONTROL;
    int presses = 0;
    ASSERT_TRUE(m_desktop->hotKeys().registerHotKey(111, controlBit, [&] { ++presses; }).isRegistered());
    const std::uint8_t before = m_probe->keycode(XK_F12), after = m_probe->unusedKeycode();
    ASSERT_NE(before, 0);
    ASSERT_NE(after, 0);
    ASSERT_TRUE(m_probe->heldByAnother(before, control));

    // F12 moves to a key that had nothing; the server tells every client of the new mapping.
    ASSERT_EQ(m_session->run({"xmodmap", "-e", "keycode " + std::to_string(before) + " = NoSymbol", "-e",
                              "keycode " + std::to_string(after) + " = F12"}),
              0);
    ASSERT_EQ(m_probe->keycode(XK_F12), after);
    ASSERT_TRUE(runUntil([&] { return m_probe->heldByAnother(after, control); })) << "grabbed again on the new key";
    EXPECT_FALSE(m_probe->heldByAnother(before, control)) << "the old key is released";

    m_probe->key(XK_Control_L, true);
    m_probe->key(XK_F12, true);
    m_probe->key(XK_F12, false);
    m_probe->key(XK_Control_L, false);
    ASSERT_TRUE(runUntil([&] { return presses == 1; }));

    // A whole new layout, as a layout switch loads it, puts F12 back where it was.
    ASSERT_EQ(m_session->run({"setxkbmap", "-layout", "us"}), 0);
    ASSERT_EQ(m_probe->keycode(XK_F12), before);
    ASSERT_TRUE(runUntil([&] { return m_probe->heldByAnother(before, control); })) << "grabbed after a new layout";
    EXPECT_FALSE(m_probe->heldByAnother(after, control));
}

TEST_F(X11Test, ACombinationHeldByAnotherProgramIsRefused)
{
    ASSERT_TRUE(m_probe->grabKey(XK_Up, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT));
    auto& keys = m_desktop->hotKeys();
    auto refused = keys.registerHotKey(126, controlBit | shiftBit, [] {});
    EXPECT_EQ(refused.status, HotKeyStatus::refused);
    EXPECT_EQ(refused.code, hotKeyCode::exists);
    auto twice = keys.registerHotKey(125, controlBit, [] {});
    ASSERT_TRUE(twice.isRegistered());
    EXPECT_EQ(keys.registerHotKey(125, controlBit, [] {}).status, HotKeyStatus::refused);
    EXPECT_EQ(keys.registerHotKey(52, controlBit, [] {}).status, HotKeyStatus::noSuchKey);
}

} // namespace
} // namespace panefit::e2e
