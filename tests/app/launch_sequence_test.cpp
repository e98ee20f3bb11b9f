/*
 * Drives a whole application start through the delegate on a simulated desktop in virtual time,
 * then checks what was built, logged, shown and written. Most tests follow one order: set up
 * displays and applications, write settings, launch, then act and compare. Settings, arguments and
 * layouts have to be in place before the launch, because the launch is what reads them. Time moves
 * only when a test advances it, while file work such as the log prune runs on real workers and has
 * to be waited for. A second fixture holds that prune at chosen steps, to show that input is still
 * answered meanwhile.
 */
#include "shell_fixture.h"
#include "support/worker_gate.h"
#include "ui/settings/settings_window.h"

#include <QWidget>

#include <gmock/gmock.h>

#include <fstream>
#include <set>
#include <sstream>

namespace panefit::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

// Takes bare names from one level, without descending into subfolders. A missing folder gives an
// empty set, and the sorted set keeps comparisons independent of the order in which the directory
// is listed.
std::set<std::string> filesIn(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    if (std::filesystem::exists(folder)) {
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.insert(entry.path().filename().string());
    }
    return names;
}

class LaunchTest : public ShellFixture {};

// Checks that the delegate holds nothing before the launch and holds its parts after it. The event
// list is compared whole and in order, so an added, missing or moved diagnostics line fails the
// test.
TEST_F(LaunchTest, BuildsEverythingInOrderAndRecordsLaunch)
{
    standardDesk();
    writeSettings(finishedOnboarding());
    AppDelegate& d = makeDelegate();
    // Making the delegate builds none of its parts: the three accessors give null until the
    // launch.
    EXPECT_EQ(d.model(), nullptr);
    EXPECT_EQ(d.manager(), nullptr);
    EXPECT_EQ(d.statusItem(), nullptr);

    launch();

    // Asserted rather than expected, since the lines below reach through the model and a null
    // there would crash the run.
    ASSERT_NE(d.model(), nullptr);
    ASSERT_NE(d.manager(), nullptr);
    EXPECT_NE(d.statusItem(), nullptr);
    EXPECT_TRUE(d.hasFinishedLaunching());
    EXPECT_EQ(desktop.messagingTimeout(), 1.0);
    EXPECT_EQ(hotKeys.registered().size(), appModel().settings().shortcuts.size());
    // Offscreen there is no tray, which the status item notes.
    EXPECT_THAT(events(), ElementsAre("hotkeys: registered 21 of 21",
                                      "tray: no system tray; starting Panefit again opens the settings window",
                                      "dock: regular (taskbar and window switcher)",
                                      "launch: v1.4.2 trusted=true competitors=[]"));
    EXPECT_EQ(notifier.permissionRequests, 1);
    EXPECT_EQ(d.lastSignature(), (std::vector<DisplayKey>{{"Built-in Display", 1512, 982}}));
    // Trust was already granted at the start, so there is nothing to poll for.
    EXPECT_FALSE(d.isTrustPollRunning());
    EXPECT_EQ(d.tourShowCount(), 0);
    EXPECT_EQ(d.settingsWindow(), nullptr);
}

TEST_F(LaunchTest, LaunchLineNamesRunningWindowManagers)
{
    standardDesk();
    writeSettings(finishedOnboarding());
    desktop.addApplication({.bundleID = "com.knollsoft.Rectangle", .name = "Rectangle"});
    desktop.addApplication({.bundleID = "com.irradiatedsoftware.SizeUp", .name = "SizeUp"});
    launch();
    // The application added second is named first, so the line does not follow the order of
    // starting. Asking for one kind of event gives the text without its "launch: " prefix.
    EXPECT_THAT(events("launch"), ElementsAre("v1.4.2 trusted=true competitors=[\"SizeUp\", \"Rectangle\"]"));
}

TEST_F(LaunchTest, CleanStartWritesOnlyTheLogAndTheSnapshot)
{
    standardDesk();
    launch();
    // The recorder has to finish writing before the folder is listed, otherwise the listing could
    // miss the diagnostics file.
    recorder.waitUntilWritten();
    // No settings file until the user changes something; locks and the socket live elsewhere.
    EXPECT_EQ(filesIn(dataFolder), (std::set<std::string>{"diagnostics.jsonl", "snapshot.json"}));
}

TEST_F(LaunchTest, DamagedSettingsAreCopiedAsideOnceAndKept)
{
    standardDesk();
    // The JSON stops after the colon, so the file exists but cannot be parsed.
    writeFile("settings.json", "{\"gap\": ");
    // The process start reads the settings for taskbar presence before the launch: that read
    // copies nothing, the model's load copies once.
    EXPECT_FALSE(SettingsStore(dataFolder, time, "UTC").load().showInDock == false);
    launch();
    recorder.waitUntilWritten();
    // Collecting the copies and counting them catches both failures: none made, or a second one
    // from another load.
    std::set<std::string> copies;
    for (const std::string& name : filesIn(dataFolder)) {
        if (name.starts_with("settings.json.unreadable-"))
            copies.insert(name);
    }
    EXPECT_EQ(copies.size(), 1u);
    // Reads the damaged file back as raw text. It must still hold the same cut-off JSON, so a
    // start with default values has not overwritten it.
    std::ifstream in(dataFolder / "settings.json");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "{\"gap\": ");
}

// One row of the start table. The fields from onboardingCompleted to testFeed set up the start,
// and the rest state the outcome. Rows are filled by position, so swapping two neighbouring bools
// would still compile and quietly test something else.
struct PromptCase {
    const char* name;
    bool onboardingCompleted;
    bool trusted;
    std::vector<std::string> competitors;
    std::vector<std::string> arguments;
    bool testFeed;
    // What the launch showed.
    bool tour;
    bool trustRequested;
    bool settingsWindow;
    std::vector<std::pair<std::string, std::string>> notifications;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PromptCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const PromptCase& c, std::ostream* os) { *os << c.name; }

class StartPromptTest : public ShellFixture, public ::testing::WithParamInterface<PromptCase> {};

// The shared start of the notification text; the rows finish it with "it" for one running manager
// and "them" for two.
const std::string fight = "Two window managers answering the same keys will fight over one window. Quit ";

// The rows fix which prompt wins. Unfinished onboarding gives the tour even when trust is missing
// and another manager runs; missing trust comes before the notification; a notification needs
// finished onboarding and trust. A test feed silences these prompts, yet --open-settings still
// opens the window. Row names become test names, so they have to be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Branches, StartPromptTest,
    ::testing::Values(
        PromptCase{"FirstStartShowsTheTour", false, false, {"com.knollsoft.Rectangle"}, {}, false, true, false, false, {}},
        PromptCase{"ShowTourOptionWins", true, false, {}, {"--show-tour"}, false, true, false, false, {}},
        PromptCase{"UntrustedAsksAndOpensSettings", true, false, {"com.knollsoft.Rectangle"}, {}, false, false, true, true, {}},
        PromptCase{"OneWindowManager", true, true, {"com.knollsoft.Rectangle"}, {}, false, false, false, false,
                   {{"Rectangle is also running", fight + "it from Panefit's menu."}}},
        PromptCase{"TwoWindowManagers", true, true, {"com.knollsoft.Rectangle", "com.crowdcafe.windowmagnet"}, {}, false,
                   false, false, false,
                   {{"Rectangle and Magnet are also running", fight + "them from Panefit's menu."}}},
        PromptCase{"NothingToSay", true, true, {}, {}, false, false, false, false, {}},
        PromptCase{"TestFeedSkipsEveryPrompt", false, false, {"com.knollsoft.Rectangle"}, {}, true, false, false, false, {}},
        PromptCase{"OpenSettingsOptionEvenWithTestFeed", false, false, {}, {"--open-settings"}, true, false, false, true, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Sets up one row and compares the four possible outcomes together, so a prompt that appears
// beside the expected one fails as well.
TEST_P(StartPromptTest, ChoosesOnePrompt)
{
    const PromptCase& c = GetParam();
    addLaptop();
    desktop.setTrusted(c.trusted);
    Settings s;
    s.onboardingCompleted = c.onboardingCompleted;
    writeSettings(s);
    // The application's name is set to its bundle ID, while the expected titles use readable
    // names. The notification therefore has to take its names from the ID and not from the running
    // application.
    for (const std::string& id : c.competitors)
        desktop.addApplication({.bundleID = id, .name = id});
    arguments = c.arguments;
    if (c.testFeed)
        testFeed = "http://127.0.0.1:1/appcast.xml";
    launch();
    EXPECT_EQ(delegate->tourShowCount(), c.tour ? 1 : 0);
    EXPECT_EQ(desktop.trustRequestCount(), c.trustRequested ? 1 : 0);
    // The window pointer stays null until settings are opened, so the null check has to come
    // before asking for visibility.
    EXPECT_EQ(delegate->settingsWindow() != nullptr && delegate->settingsWindow()->isVisible(), c.settingsWindow);
    // Title and text pairs are compared as a whole list; an empty list in the row means nothing
    // may be posted.
    EXPECT_EQ(notifier.posted, c.notifications);
}

TEST_F(LaunchTest, PendingPaneOpensTheSettingsWindowOnThatPane)
{
    standardDesk();
    writeSettings(finishedOnboarding());
    makeDelegate();
    // As the settings pane remembered across an update relaunch would set it, through the model.
    QObject::connect(delegate.get(), &AppDelegate::launchFinished, [] {});
    launch();
    // The pending pane is used once: opening the window moves to it and clears it, which the
    // nullopt check below confirms.
    appModel().setPendingPane("about");
    delegate->openSettings();
    QWidget* window = delegate->settingsWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Panefit Settings");
    EXPECT_EQ(appModel().pendingPane(), std::nullopt);
    auto* settings = qobject_cast<SettingsWindow*>(window);
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->pane(), SettingsPane::about);
    EXPECT_EQ(delegate->settingsPaneOnShow(), "about");
    settings->close(); // closing keeps it, for a relaunch after an update
    EXPECT_EQ(delegate->settingsPaneOnShow(), "about");
}

// A link and a reopen that arrive early are held back: the link is queued without a log line and
// no window opens. The launch then carries out both.
TEST_F(LaunchTest, LinksAndReopenBeforeLaunchWaitForIt)
{
    // No settings are written here, so onboarding counts as unfinished and the tour is shown once
    // during the launch.
    standardDesk();
    makeDelegate();
    delegate->handleLink("panefit://place/leftHalf");
    EXPECT_FALSE(delegate->applicationShouldHandleReopen());
    EXPECT_THAT(delegate->pendingLinks(), ElementsAre("panefit://place/leftHalf"));
    EXPECT_EQ(delegate->settingsWindow(), nullptr);
    EXPECT_THAT(events("link"), IsEmpty());

    launch();

    // Handled once, after the tour step.
    EXPECT_THAT(delegate->pendingLinks(), IsEmpty());
    EXPECT_EQ(delegate->tourShowCount(), 1);
    const auto all = events();
    const auto launchLine = std::find(all.begin(), all.end(), "launch: v1.4.2 trusted=true competitors=[]");
    const auto linkLine = std::find(all.begin(), all.end(), "link: panefit://place/leftHalf");
    ASSERT_NE(linkLine, all.end());
    // Compares positions in the event list. Had the launch line been missing, its iterator would
    // be the end and this would fail too, so only the link line needs the assertion above.
    EXPECT_LT(launchLine, linkLine);
    EXPECT_EQ(std::count(all.begin(), all.end(), "link: panefit://place/leftHalf"), 1);
    // This window comes from the reopen request made before the launch; the queued link only asked
    // for a placement.
    ASSERT_NE(delegate->settingsWindow(), nullptr);
    EXPECT_TRUE(delegate->settingsWindow()->isVisible());

    // After the launch a link is no longer queued: its line is there without any time being
    // advanced.
    delegate->handleLink("panefit://settings/about");
    EXPECT_THAT(events("link"), Contains("panefit://settings/about"));
}

TEST_F(LaunchTest, AnApplyStillWaitingWhenTheDelegateGoesGoesWithIt)
{
    // One application never shows a window, so the apply waits on; the other's window comes
    // only after the delegate is gone, where placing it would call the delegate's placed-window
    // sink. Run under the address sanitizer, the wrong lifetime shows as a use after free.
    standardDesk();
    // A windowDelay of nullopt means the application never gets a window, which keeps the apply
    // open for as long as the test needs.
    desktop.installApplication({.bundleID = "org.example.Never", .name = "Never", .windowDelay = std::nullopt});
    desktop.installApplication({.bundleID = "org.example.Late",
                                .name = "Late",
                                .windowDelay = std::chrono::seconds(7),
                                .windows = {sim::WindowSpec{.title = "Late", .frame = {0, 40, 300, 400}}}});
    WindowLayout waiting = sampleLayout("Waits");
    // Two panes side by side, the left half for the application without a window and the right
    // half for the late one. Had the late window been placed, its frame would differ from the one
    // it opens with.
    waiting.panes = {Pane::fresh(0, UnitRect{0, 0, 0.5, 1}, ids()), Pane::fresh(0, UnitRect{0.5, 0, 0.5, 1}, ids())};
    waiting.panes[0].app = AppRef{"org.example.Never", "Never"};
    waiting.panes[1].app = AppRef{"org.example.Late", "Late"};
    writeSettings(finishedOnboarding());
    writeLayouts({waiting});
    launch();
    appModel().startApply(waiting.id, false);
    // Five seconds is short of the seven the late window needs, so the apply is certain to be
    // still waiting when the delegate goes.
    time.advance(std::chrono::seconds(5));
    ASSERT_TRUE(appModel().isApplying(waiting.id));
    // Drops the events so far, so the check for layout lines covers only what happens after the
    // delegate is gone.
    forget();

    delegate.reset();
    // Runs well past the seventh second, so the late window does appear while no delegate exists.
    time.advance(std::chrono::seconds(60));
    // Nothing of the apply ran on: no window moved, no line about it.
    EXPECT_THAT(events("layout"), IsEmpty());
    const std::vector<RunningApp> late = desktop.runningApplications("org.example.Late");
    ASSERT_EQ(late.size(), 1u);
    const auto windows = desktop.windowsOf(late[0].pid);
    ASSERT_EQ(windows.size(), 1u);
    // The frame the window was created with, so nothing placed it.
    EXPECT_EQ(desktop.frameOf(windows[0]), (Rect{0, 40, 300, 400}));
}

// Checks the interval from both sides: the old entry is still there after 599 seconds and gone one
// second later.
TEST_F(LaunchTest, HousekeepingEvery600Seconds)
{
    standardDesk();
    writeSettings(finishedOnboarding());
    launch();
    // An activity line older than 30 days appears after the launch's own prune.
    const WallTime old = time.now() - std::chrono::hours(24 * 40);
    ActivityEntry entry;
    entry.date = old;
    entry.action = "leftHalf";
    appModel().activityLog().append(entry);
    ASSERT_EQ(appModel().activityLog().recent(10).size(), 1u);

    time.advance(std::chrono::seconds(599));
    // Waits for a prune that may have started, so an early one would be caught here and not slip
    // past the check.
    appModel().activityLog().waitUntilPruned();
    EXPECT_EQ(appModel().activityLog().recent(10).size(), 1u);
    time.advance(std::chrono::seconds(1));
    appModel().activityLog().waitUntilPruned();
    EXPECT_THAT(appModel().activityLog().recent(10), IsEmpty());
}

// The housekeeping prune held on the activity log's worker, as a slow disk would hold it.
class HousekeepingPruneTest : public LaunchTest {
protected:
    // Stops the worker at a named prune step until the test releases it. As a member of this
    // fixture it is destroyed before the inherited delegate, so the hook must be gone by then;
    // TearDown sees to that.
    WorkerGate<ActivityLog::PruneStep> gate;
    AppWindow editor;

    void SetUp() override
    {
        standardDesk();
        writeSettings(finishedOnboarding());
        editor = addFrontApp("org.gnome.TextEditor", "Text Editor", {200, 100, 800, 600}, "notes.txt");
    }
    // Whatever failed, the worker is let go before the log goes, and calls the gate no more.
    void TearDown() override
    {
        // The order matters: a worker still held at the gate would make waitUntilPruned wait
        // forever, and clearing the hook before the prune has ended could pull it away while in
        // use.
        gate.open();
        // A test may fail before the launch, when there is no model and so no log to reach.
        if (delegate && delegate->model()) {
            log().waitUntilPruned();
            log().setPruneHook({});
        }
    }
    ActivityLog& log() { return appModel().activityLog(); }
    Rect frame() { return desktop.frameOf(editor.window); }
    // The windows of the log's entries as the file holds them, oldest first.
    std::vector<std::string> windowsInFile()
    {
        // Reads the file directly and not through the log, to see what is on disk while the prune
        // is held. Lines that do not decode are skipped.
        std::vector<std::string> out;
        std::ifstream in(dataFolder / "activity.jsonl");
        for (std::string line; std::getline(in, line);)
            if (auto entry = ActivityEntry::decodeLine(line))
                out.push_back(entry->window);
        return out;
    }
    // Makes one log line, newline included, with a chosen date. The window title serves as the
    // label by which windowsInFile tells entries apart.
    static std::string lineAt(WallTime date, const std::string& window)
    {
        return *ActivityEntry::placedPane("Desk", "Terminal", window, "Built-in Display", Rect(0, 0, 10, 10),
                                          Rect(0, 0, 20, 20), date)
                    .encodeLine()
            + "\n";
    }
};

// Two entries are appended while the prune is under way, one after its read and one just before it
// replaces the file. A prune that wrote back only what it had read would lose both.
TEST_F(HousekeepingPruneTest, HotKeysAndLinksAreAnsweredWhileThePruneRunsAndNothingAppendedIsLost)
{
    std::filesystem::create_directories(dataFolder);
    std::ofstream(dataFolder / "activity.jsonl") << lineAt(time.now() - std::chrono::hours(24 * 40), "last month")
                                                 << lineAt(time.now() - std::chrono::hours(24), "yesterday");
    launch();
    // The hook runs on the worker, where arriving at the gate blocks it. It can only be set after
    // the launch, once the model and its log exist.
    log().setPruneHook([this](ActivityLog::PruneStep step) { gate.arrive(step); });

    // The tick hands the prune over and the loop goes on; the worker stands after its read.
    time.advance(AppEnvironment::standardHousekeepingInterval);
    ASSERT_TRUE(gate.waitFor(ActivityLog::PruneStep::read));

    // A hot key moves the window at once, and its report is appended while the prune is held.
    ASSERT_TRUE(hotKeys.press(123, KeyCombo::control | KeyCombo::option | KeyCombo::command));
    EXPECT_EQ(frame(), (Rect{0, 33, 756, 949}));
    time.advance(std::chrono::seconds(3));
    // Lets the worker go on from the read; it stops again at the replacing step.
    gate.release();

    // A link likewise, just before the prune replaces the log.
    ASSERT_TRUE(gate.waitFor(ActivityLog::PruneStep::replacing));
    delegate->handleLink("panefit://place/rightHalf");
    time.advance(LinkHandler::placeDelay);
    EXPECT_EQ(frame(), (Rect{756, 33, 756, 949}));
    time.advance(std::chrono::seconds(3));
    // The replacement is still held, so the 40-day-old line is in the file beside both new
    // entries.
    EXPECT_THAT(windowsInFile(), ElementsAre("last month", "yesterday", "notes.txt", "notes.txt"));
    gate.release();

    log().waitUntilPruned();
    EXPECT_THAT(windowsInFile(), ElementsAre("yesterday", "notes.txt", "notes.txt"));
    const auto newest = log().recent(2);
    ASSERT_EQ(newest.size(), 2u);
    // The log gives its newest entry first, the reverse of the order in the file: the link's
    // placement, then the hot key's.
    EXPECT_EQ(newest[0].action, "rightHalf");
    EXPECT_EQ(newest[1].action, "leftHalf");
}

TEST_F(LaunchTest, ReopeningAMinimizedSettingsWindowRestoresIt)
{
    standardDesk();
    writeSettings(finishedOnboarding());
    launch();
    delegate->openSettings();
    QWidget* window = delegate->settingsWindow();
    window->showMinimized();
    ASSERT_TRUE(window->isMinimized());
    EXPECT_FALSE(delegate->applicationShouldHandleReopen());
    // The same window has to come back, restored from its minimized state and not built a second
    // time.
    EXPECT_EQ(delegate->settingsWindow(), window);
    EXPECT_FALSE(window->isMinimized());
    EXPECT_TRUE(window->isVisible());
}

TEST_F(LaunchTest, AClosedSettingsWindowIsBuiltAfresh)
{
    standardDesk();
    writeSettings(finishedOnboarding());
    launch();
    delegate->openSettings();
    // QPointer turns null if the widget is deleted. A plain pointer could by chance equal the
    // address of the new window and fail the comparison below.
    QPointer<QWidget> first = delegate->settingsWindow();
    first->close();
    delegate->openSettings();
    EXPECT_NE(delegate->settingsWindow(), first.data());
    EXPECT_TRUE(delegate->settingsWindow()->isVisible());
}

} // namespace
} // namespace panefit::testing
