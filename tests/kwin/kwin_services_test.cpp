// The KWin desktop's displays, window list and applications, fed the agent's events without a
// compositor.

#include "platform/kwin/kwin_desktop.h"
#include "platform/sim/virtual_time.h"
#include "support/temp_home.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <fstream>

namespace panefit::kwin {

// A desktop without a link to a compositor, fed events as the agent would send them.
struct KWinDesktopTestAccess {
    // Calling new here keeps the constructor call inside this struct; std::make_unique would call
    // it from library code, which fails if the constructor is open only to this struct.
    static std::unique_ptr<KWinDesktop> make(Scheduler& scheduler, Clock& clock)
    {
        return std::unique_ptr<KWinDesktop>(new KWinDesktop(scheduler, clock));
    }
    // Events reach observers on the scheduler's next turn.
    static void feed(KWinDesktop& d, sim::VirtualTime& time, const std::string& text)
    {
        // The text goes in as one batch, and running the scheduler until idle delivers the
        // resulting notifications before feed returns, so a test can check its observers on the
        // next line.
        d.eventsArrived(text);
        time.runUntilIdle();
    }
};

namespace {

using nlohmann::json;

// Pids past the largest a Linux kernel hands out: no process has them, so nothing is read from
// /proc for them.
constexpr Pid editorPid = 5'000'001, viewerPid = 5'000'002, mysteryPid = 5'000'003, panelPid = 5'000'004;

// A rectangle as the compositor gives it: x and y are the top left corner and y grows downwards.
// The expected values in the display tests are the flipped form.
json frame(double x, double y, double w, double h) { return {{"x", x}, {"y", y}, {"width", w}, {"height", h}}; }

// The index, not the position in the list, says which screen is the primary: index 0 is. The work
// area uses the same coordinates as the frame.
json screen(int index, const std::string& name, json frame, json workArea)
{
    return {{"index", index}, {"name", name}, {"frame", std::move(frame)}, {"workArea", std::move(workArea)}};
}

// Each test gets a fresh desktop on virtual time. Members are destroyed in reverse order, so the
// desktop goes before the scheduler and the home folder it was built on.
class KWinServicesTest : public ::testing::Test {
protected:
    void feed(const json& events) { KWinDesktopTestAccess::feed(*desktop, time, events.dump()); }
    // Leaving screens out omits the key from the event altogether, so a test can replace the
    // windows without saying anything about displays. The current virtual desktop is set to 1.
    void snapshot(json windows, json screens = nullptr)
    {
        json event = {{"event", "snapshot"}, {"windows", std::move(windows)}, {"desktop", 1}};
        if (!screens.is_null())
            event["screens"] = std::move(screens);
        // json::array makes a list of one event whatever the braces hold; a bare braced json with
        // one element may be taken as a copy of that element.
        feed(json::array({event}));
    }
    // The fields may be partial. For an id already known, those not named keep their earlier
    // values, which later tests use to change only a caption or the minimized state.
    void window(json fields) { feed(json::array({{{"event", "window"}, {"window", std::move(fields)}}})); }
    void removed(const std::string& id) { feed(json::array({{{"event", "removed"}, {"id", id}}})); }

    testing::TempHome home;
    sim::VirtualTime time;
    // The virtual time serves as both scheduler and clock. It is declared above, so it exists when
    // this initializer runs.
    std::unique_ptr<KWinDesktop> desktop = KWinDesktopTestAccess::make(time, time);
};

// --- displays ---

TEST_F(KWinServicesTest, ScreensAreInBottomLeftSpaceWithTheCompositorsFirstScreenAsPrimary)
{
    // The expected rectangles are frame, visible frame, an unchecked number and name; display
    // numbers are checked separately, since only their being nonzero, distinct and stable matters.
    struct Row {
        const char* name;
        json screens;
        std::vector<PlatformScreen> expected;
    };
    // Expected y is the primary's height minus the rectangle's lower edge, and x is measured from
    // the primary's left. In the first row the work area ends at 760 of 800, giving y 40. In the
    // second, DP-2 ends at 200 + 800 = 1000 of 1080, giving y 80, and x is 0 - 1280. In the third,
    // work areas that are empty or outside the screen give way to the whole frame.
    const std::vector<Row> rows = {
        {"side by side, a panel along the primary's bottom",
         {screen(0, "Virtual-0", frame(0, 0, 1280, 800), frame(0, 0, 1280, 760)),
          screen(1, "Virtual-1", frame(1280, 0, 1280, 800), frame(1280, 0, 1280, 800))},
         {{{0, 0, 1280, 800}, {0, 40, 1280, 760}, 0, "Virtual-0"},
          {{1280, 0, 1280, 800}, {1280, 0, 1280, 800}, 0, "Virtual-1"}}},
        {"the primary to the right of a lower screen, listed second",
         {screen(1, "DP-2", frame(0, 200, 1280, 800), frame(0, 230, 1280, 770)),
          screen(0, "DP-1", frame(1280, 0, 1920, 1080), frame(1280, 0, 1920, 1080))},
         {{{0, 0, 1920, 1080}, {0, 0, 1920, 1080}, 0, "DP-1"},
          {{-1280, 80, 1280, 800}, {-1280, 80, 1280, 770}, 0, "DP-2"}}},
        {"nameless screens, work areas that leave nothing or lie elsewhere",
         {screen(0, "", frame(0, 0, 1000, 700), frame(0, 0, 1000, 0)),
          screen(1, "", frame(0, 700, 1000, 700), frame(5000, 5000, 10, 10))},
         {{{0, 0, 1000, 700}, {0, 0, 1000, 700}, 0, "Screen 1"},
          {{0, -700, 1000, 700}, {0, -700, 1000, 700}, 0, "Screen 2"}}},
    };
    // The rows run through one desktop, so each snapshot must also fully replace the screens of
    // the row before.
    for (const Row& row : rows) {
        snapshot(json::array(), row.screens);
        auto screens = desktop->displays().screens();
        ASSERT_EQ(screens.size(), row.expected.size()) << row.name;
        for (std::size_t i = 0; i < screens.size(); ++i) {
            EXPECT_EQ(screens[i].frame, row.expected[i].frame) << row.name << " #" << i;
            EXPECT_EQ(screens[i].visibleFrame, row.expected[i].visibleFrame) << row.name << " #" << i;
            EXPECT_EQ(screens[i].name, row.expected[i].name) << row.name << " #" << i;
            EXPECT_NE(screens[i].displayID, 0u) << row.name << " #" << i;
        }
        EXPECT_NE(screens[0].displayID, screens[1].displayID) << row.name;
        // Asking again without new events must give equal screens, display numbers included.
        EXPECT_EQ(desktop->displays().screens(), screens) << row.name << ": stable between calls";
    }
}

TEST_F(KWinServicesTest, AScreenKeepsItsNumberWhenAnotherGoesAndChangesAreTold)
{
    int changes = 0;
    auto subscription = desktop->displays().observeChanges([&] { ++changes; });
    snapshot(json::array(), {screen(0, "Virtual-0", frame(0, 0, 1280, 800), frame(0, 0, 1280, 800)),
                             screen(1, "Virtual-1", frame(1280, 0, 1280, 800), frame(1280, 0, 1280, 800))});
    // Two new screens in one snapshot are a single change.
    EXPECT_EQ(changes, 1);
    std::uint32_t second = desktop->displays().screens()[1].displayID;

    // Windows coming and going are no change of displays.
    window({{"id", "{w}"}, {"pid", editorPid}});
    // The same screens sent again must stay silent, so a notice depends on a difference and not on
    // a snapshot having arrived.
    snapshot(json::array(), {screen(0, "Virtual-0", frame(0, 0, 1280, 800), frame(0, 0, 1280, 800)),
                             screen(1, "Virtual-1", frame(1280, 0, 1280, 800), frame(1280, 0, 1280, 800))});
    EXPECT_EQ(changes, 1);

    // Virtual-1 is now alone with index 0 instead of 1. Its number must stay the same although its
    // index moved, and as the new primary its corner becomes the origin, so x goes from 1280 to 0.
    snapshot(json::array(), {screen(0, "Virtual-1", frame(1280, 0, 1280, 800), frame(1280, 0, 1280, 800))});
    EXPECT_EQ(changes, 2);
    auto screens = desktop->displays().screens();
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_EQ(screens[0].displayID, second);
    EXPECT_EQ(screens[0].frame, (Rect{0, 0, 1280, 800}));

    // Ending the subscription stops the notices only; the last check shows that the desktop still
    // follows the screens.
    subscription.reset();
    snapshot(json::array(), {screen(0, "Virtual-0", frame(0, 0, 1280, 800), frame(0, 0, 1280, 800))});
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(desktop->displays().screens()[0].name, "Virtual-0");
}

TEST_F(KWinServicesTest, WithoutTheAgentNothingIsTrusted)
{
    // No agent is linked in this fixture, so trust is refused, and asking for it does not change
    // that.
    EXPECT_FALSE(desktop->trust().isTrusted());
    EXPECT_FALSE(desktop->trust().requestTrust());
}

// --- window list ---

TEST_F(KWinServicesTest, TheWindowListIsFrontToBackInLayersWithoutHiddenOrForeignWindows)
{
    // The primary lies right of the other screen: bounds are measured from its corner.
    json screens = {screen(0, "DP-1", frame(1000, 0, 1920, 1080), frame(1000, 0, 1920, 1040)),
                    screen(1, "DP-2", frame(0, 0, 1000, 800), frame(0, 0, 1000, 800))};
    // The last four windows are each left out for a reason of their own: the desktop type, being
    // minimized, lying on desktop 2 while 1 is shown, and not being managed. Desktop -1 stands for
    // all desktops, and pid 0 for an unknown process.
    snapshot({{{"id", "{plain}"}, {"pid", editorPid}, {"stacking", 2}, {"frame", frame(1100, 50, 800, 600)}},
              {{"id", "{above}"}, {"pid", viewerPid}, {"stacking", 4}, {"keepAbove", true}, {"frame", frame(0, 0, 100, 100)}},
              {{"id", "{below}"}, {"pid", viewerPid}, {"stacking", 1}, {"keepBelow", true}, {"frame", frame(1, 2, 3, 4)}},
              {{"id", "{panel}"}, {"pid", panelPid}, {"stacking", 9}, {"type", "dock"}, {"desktop", -1}, {"frame", frame(1000, 1040, 1920, 40)}},
              {{"id", "{everywhere}"}, {"pid", 0}, {"stacking", 3}, {"desktop", -1}, {"frame", frame(5, 5, 5, 5)}},
              {{"id", "{wallpaper}"}, {"pid", panelPid}, {"stacking", 0}, {"type", "desktop"}},
              {{"id", "{minimized}"}, {"pid", editorPid}, {"stacking", 8}, {"minimized", true}},
              {{"id", "{elsewhere}"}, {"pid", editorPid}, {"stacking", 7}, {"desktop", 2}},
              {{"id", "{popup}"}, {"pid", editorPid}, {"stacking", 6}, {"managed", false}}},
             screens);

    auto list = desktop->windowList().onScreenWindows();
    ASSERT_TRUE(list);
    // The first number is the layer: 20 for the dock, 3 for keep-above, 0 for ordinary windows and
    // -1 for keep-below. Unlike the screens, bounds keep y growing downwards and only move to the
    // primary's corner, so {plain} at x 1100 is expected at 1100 - 1000 = 100 with y still 50.
    const std::vector<OnScreenWindow> expected = {
        {20, panelPid, Rect{0, 1040, 1920, 40}},
        {3, viewerPid, Rect{-1000, 0, 100, 100}},
        {0, std::nullopt, Rect{-995, 5, 5, 5}},
        {0, editorPid, Rect{100, 50, 800, 600}},
        {-1, viewerPid, Rect{-999, 2, 3, 4}},
    };
    EXPECT_EQ(*list, expected);

    // Another desktop shows its own windows and those on all of them.
    feed(json::array({{{"event", "snapshot"}, {"desktop", 2}, {"screens", screens}}}));
    // That snapshot had no windows key, so the known windows stay and only the current desktop
    // changes.
    list = desktop->windowList().onScreenWindows();
    ASSERT_TRUE(list);
    // These are the panel, {elsewhere} and {everywhere}, by stacking 9, 7 and 3. A missing frame
    // counts as zeros, which the primary's corner at 1000 moves to x -1000.
    ASSERT_EQ(list->size(), 3u);
    EXPECT_EQ((*list)[0].layer, 20);
    EXPECT_EQ((*list)[1].bounds, (Rect{-1000, 0, 0, 0})) << "{elsewhere} has no frame yet";
    EXPECT_EQ((*list)[2].ownerPid, std::nullopt);
}

// --- applications ---

// GIO reads the XDG data folders once per process, so the entries live in one data folder for
// the whole run, read before the first test.
class EntriesEnvironment : public ::testing::Environment {
public:
    // The folder is made here and not in a constructor because the environment object is created
    // during static initialization, before main.
    void SetUp() override
    {
        m_home = std::make_unique<testing::TempHome>();
        applications = m_home->dataHome() / "applications";
        std::filesystem::create_directories(applications);
        // The lambda needs no capture because applications is static, but that path has to be set
        // before the first write.
        auto write = [](const std::string& id, const std::string& body) {
            std::ofstream(applications / (id + ".desktop")) << "[Desktop Entry]\nType=Application\n" << body;
        };
        // GIO lists only entries whose program it finds.
        write("org.example.Editor", "Name=Example Editor\nExec=true --editor\nIcon=example-editor\n"
                                    "StartupWMClass=ExampleEditor\n");
        // This entry has neither an icon nor a StartupWMClass, so a window can reach it only
        // through its desktop file name, and the icon checks have a case without one.
        write("org.example.Viewer", "Name=Viewer\nExec=true --viewer\n");
        // The result is dropped: the call is made for its effect, having GIO read the data folders
        // while this home is in place.
        xdg::DesktopEntries().all();
    }
    void TearDown() override { m_home.reset(); }

    // Static so that tests can build expected paths without the environment object; it is empty
    // until SetUp has run.
    static inline std::filesystem::path applications;

private:
    std::unique_ptr<testing::TempHome> m_home;
};
// GoogleTest takes ownership of the environment. The variable exists only so that the registration
// runs before the tests do.
const auto* const entriesEnvironment = ::testing::AddGlobalTestEnvironment(new EntriesEnvironment);

using KWinApplicationsTest = KWinServicesTest;

TEST_F(KWinApplicationsTest, ApplicationsAreProcessesLedToTheirDesktopEntries)
{
    // The Editor is found by a window class equal to its StartupWMClass, the Viewer by its desktop
    // file name with the suffix dropped. Mystery matches no entry and falls back on its class as
    // the name.
    snapshot({{{"id", "{e1}"}, {"pid", editorPid}, {"resourceClass", "ExampleEditor"}, {"resourceName", "editor"}},
              {{"id", "{v}"}, {"pid", viewerPid}, {"desktopFileName", "org.example.Viewer.desktop"}, {"stacking", 3}},
              {{"id", "{e2}"}, {"pid", editorPid}, {"resourceClass", "ExampleEditor"}, {"stacking", 2}},
              {{"id", "{m}"}, {"pid", mysteryPid}, {"resourceClass", "Mystery"}, {"minimized", true}},
              {{"id", "{p}"}, {"pid", panelPid}, {"type", "dock"}},
              {{"id", "{nobody}"}, {"pid", 0}}});
    auto& workspace = desktop->workspace();

    // There is one record for each process, in the order of its first window in the snapshot and
    // not by stacking. An application counts as hidden when its only window is minimized, a
    // process with just a dock is an accessory, and pid 0 yields no application.
    const std::vector<RunningApp> expected = {
        {editorPid, "org.example.Editor", "Example Editor", ActivationPolicy::regular, false},
        {viewerPid, "org.example.Viewer", "Viewer", ActivationPolicy::regular, false},
        {mysteryPid, std::nullopt, "Mystery", ActivationPolicy::regular, true},
        {panelPid, std::nullopt, std::nullopt, ActivationPolicy::accessory, false},
    };
    EXPECT_EQ(workspace.runningApplications(), expected);
    EXPECT_EQ(workspace.runningApplications("org.example.Viewer"), (std::vector<RunningApp>{expected[1]}));
    EXPECT_EQ(workspace.runningApplicationIcon(editorPid), "example-editor");
    EXPECT_EQ(workspace.runningApplicationIcon(viewerPid), std::nullopt);
    EXPECT_EQ(workspace.runningApplicationIcon(12345678), std::nullopt);
    // The snapshot named no active window, so there is no frontmost application until the active
    // event below.
    EXPECT_FALSE(workspace.frontmostApplication());

    feed(json::array({{{"event", "active"}, {"id", "{v}"}}}));
    EXPECT_EQ(workspace.frontmostApplication(), expected[1]);

    // A window that names its desktop file late leads its process to the entry then.
    window({{"id", "{m}"}, {"desktopFileName", "org.example.Editor"}, {"minimized", false}});
    // The event gave no pid, so the window kept its own, and the mystery process now shares the
    // Editor's entry with the first one. It is no longer hidden because the same event restored
    // its window.
    auto apps = workspace.runningApplications("org.example.Editor");
    ASSERT_EQ(apps.size(), 2u);
    EXPECT_EQ(apps[1], (RunningApp{mysteryPid, "org.example.Editor", "Example Editor", ActivationPolicy::regular, false}));

    // Without the agent, nothing can be activated or closed.
    EXPECT_FALSE(workspace.activate(editorPid));
    EXPECT_FALSE(workspace.terminate(editorPid));
}

TEST_F(KWinApplicationsTest, InstalledApplicationsAreTheDesktopEntries)
{
    auto& workspace = desktop->workspace();
    // An application's location is the path of its desktop file, and applicationAt must lead back
    // from it to the same id.
    auto location = workspace.applicationLocation("org.example.Editor");
    ASSERT_TRUE(location);
    EXPECT_EQ(*location, (EntriesEnvironment::applications / "org.example.Editor.desktop").string());
    EXPECT_EQ(workspace.applicationAt(*location),
              (InstalledApp{"org.example.Editor", "Example Editor", *location, "example-editor"}));
    EXPECT_EQ(workspace.applicationIcon("org.example.Editor"), "example-editor");
    EXPECT_FALSE(workspace.applicationLocation("org.example.Missing"));
    // The machine may have entries of its own, so only the Viewer is counted; exactly one also
    // rules out duplicates.
    auto installed = workspace.installedApplications();
    EXPECT_TRUE(std::count_if(installed.begin(), installed.end(),
                              [](const InstalledApp& a) { return a.bundleID == "org.example.Viewer"; }) == 1);
}

TEST_F(KWinApplicationsTest, LaunchesTerminationsAndNewWindowsAreTold)
{
    auto& workspace = desktop->workspace();
    // The subscriptions below are kept in variables because resetting or destroying one ends its
    // notices.
    std::vector<RunningApp> launches, quits;
    std::vector<Element> editorWindows, viewerWindows;
    auto onLaunch = workspace.observeLaunches([&](const RunningApp& app) { launches.push_back(app); });
    auto onQuit = workspace.observeTerminations([&](const RunningApp& app) { quits.push_back(app); });
    auto onEditor = desktop->windows().observeWindowCreated(editorPid, [&](const Element& e) { editorWindows.push_back(e); });
    auto onViewer = desktop->windows().observeWindowCreated(viewerPid, [&](const Element& e) { viewerWindows.push_back(e); });

    window({{"id", "{e1}"}, {"pid", editorPid}, {"resourceClass", "ExampleEditor"}});
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].bundleID, "org.example.Editor");
    ASSERT_EQ(editorWindows.size(), 1u);
    EXPECT_EQ(desktop->compositorId(editorWindows[0]), "{e1}");

    // A second window is news of a window, not of an application; a change of a known window is
    // neither.
    window({{"id", "{e2}"}, {"pid", editorPid}});
    window({{"id", "{e1}"}, {"caption", "Renamed"}});
    EXPECT_EQ(launches.size(), 1u);
    EXPECT_EQ(editorWindows.size(), 2u);

    // A window whose process is not known yet is told once the compositor knows it.
    window({{"id", "{v}"}, {"desktopFileName", "org.example.Viewer"}});
    // Without a pid there is no process to match, so neither a launch nor a new window is told
    // yet.
    EXPECT_TRUE(viewerWindows.empty());
    EXPECT_EQ(launches.size(), 1u);
    window({{"id", "{v}"}, {"pid", viewerPid}});
    window({{"id", "{v}"}, {"caption", "Again"}});
    // The event that brought the pid gave one notice and the later caption change gave none.
    ASSERT_EQ(viewerWindows.size(), 1u);
    ASSERT_EQ(launches.size(), 2u);
    EXPECT_EQ(launches[1].bundleID, "org.example.Viewer");

    // An application ends with its last window, as it was last seen.
    window({{"id", "{e2}"}, {"minimized", true}});
    // The editor still has {e2}, so losing {e1} is not its end.
    removed("{e1}");
    EXPECT_TRUE(quits.empty());
    onLaunch.reset();
    // Both events travel in one batch. The editor's last window was minimized, so it is reported
    // as hidden on quitting, and {x} starts a third application that the ended launch observer
    // must not hear of.
    feed(json::array({{{"event", "removed"}, {"id", "{e2}"}}, {{"event", "window"}, {"window", {{"id", "{x}"}, {"pid", mysteryPid}}}}}));
    ASSERT_EQ(quits.size(), 1u);
    EXPECT_EQ(quits[0], (RunningApp{editorPid, "org.example.Editor", "Example Editor", ActivationPolicy::regular, true}));
    EXPECT_EQ(launches.size(), 2u) << "the launch observer had ended";

    // A snapshot that leaves out every window ends every application.
    snapshot(json::array());
    // The earlier quit of the editor plus the viewer and the mystery process, whose windows the
    // empty list drops. An empty list differs from a missing one, which would keep them.
    EXPECT_EQ(quits.size(), 3u);
    EXPECT_TRUE(workspace.runningApplications().empty());
}

} // namespace
} // namespace panefit::kwin
