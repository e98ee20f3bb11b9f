/*
 * Checks the services that touch the desktop: timers on the Qt event loop, the autostart entry,
 * stored preferences and child processes are tried against the real thing, and the carry-over from
 * an older identifier against in-memory fakes. Tests that write files build a TempHome first and
 * then look for the results beneath it. The migration tests work in two steps: adopt() acts at
 * once and queues its slower work, then runJobs() plays that queue on the test's own thread.
 * Assertions placed between the two steps separate what happens immediately from what is deferred.
 */
#include "app/autostart_login_item.h"
#include "app/command_runner.h"
#include "app/legacy_identity.h"
#include "app/qt_preferences.h"
#include "app/qt_time.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/virtual_time.h"
#include "support/temp_home.h"
#include "app/fakes.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gmock/gmock.h>

#include <fstream>

namespace panefit::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(QtTimeTest, RunsCallsInDueOrderAndSkipsCancelledOnes)
{
    QtTime time;
    std::vector<int> order;
    // Due well after the turns below, however busy the machine: a call scheduled from a call must
    // still come before it.
    time.schedule(std::chrono::milliseconds(300), [&] { order.push_back(3); });
    time.schedule(Duration::zero(), [&] {
        order.push_back(1);
        // Scheduled from a call: runs on a later turn, after what was already due.
        time.schedule(Duration::zero(), [&] { order.push_back(2); });
    });
    // If this call ran it would push 99, and the exact match on 1, 2, 3 below would fail.
    ScheduledCall cancelled = time.schedule(Duration::zero(), [&] { order.push_back(99); });
    cancelled.cancel();
    QDeadlineTimer deadline(5000);
    // Stops at three entries or after 5 s, so a lost call ends in a failed expectation and not in
    // a hang.
    while (order.size() < 3 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    EXPECT_THAT(order, ElementsAre(1, 2, 3));
    // Cancelled and finished calls must both leave the pending count; a leftover from either would
    // show here.
    EXPECT_EQ(time.pendingCount(), 0u);
}

// Gives each test its own home and a login item whose program path contains a space, so quoting
// matters. Members are initialised in declaration order: home has to stay first, because entry is
// computed from the environment that the temporary home sets up.
class AutostartTest : public ::testing::Test {
protected:
    TempHome home;
    AutostartLoginItem item{"com.marrowkit.panefit", "/opt/Pane fit/bin/panefit"};
    std::filesystem::path entry = AutostartLoginItem::entryPath("com.marrowkit.panefit");

    // Replaces the whole entry on each call, since the stream truncates the file. The temporary
    // stream closes at the end of the statement, so the text is on disk before status() reads it.
    // Lines in extra belong to the [Desktop Entry] group unless extra opens a group of its own.
    void writeEntry(const std::string& extra)
    {
        std::filesystem::create_directories(entry.parent_path());
        std::ofstream(entry) << "[Desktop Entry]\nType=Application\nExec=panefit\n" << extra;
    }
};

TEST_F(AutostartTest, RegisteringWritesAnEntryThatStartsThisProgram)
{
    EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);
    ASSERT_EQ(item.registerItem(), std::nullopt);
    EXPECT_EQ(entry, home.path() / ".config/autostart/com.marrowkit.panefit.desktop");
    EXPECT_EQ(item.status(), LoginItemStatus::enabled);
    std::ifstream in(entry);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Without the quotes the space would split the command into "/opt/Pane" and "fit/bin/panefit".
    EXPECT_NE(text.find("Exec=\"/opt/Pane fit/bin/panefit\"\n"), std::string::npos);
    ASSERT_EQ(item.unregisterItem(), std::nullopt);
    EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);
    EXPECT_EQ(item.unregisterItem(), std::nullopt); // nothing to remove is no failure
}

TEST_F(AutostartTest, AnEntrySwitchedOffIsNotEnabled)
{
    // Either key can switch the entry off, and explicit "on" values keep it enabled. In the last
    // case Hidden=true sits under another group header, so it must not count.
    const std::vector<std::pair<std::string, LoginItemStatus>> cases{
        {"Hidden=true\n", LoginItemStatus::disabled},
        {"X-GNOME-Autostart-enabled=false\n", LoginItemStatus::disabled},
        {"Hidden=false\nX-GNOME-Autostart-enabled=true\n", LoginItemStatus::enabled},
        {"[Other Group]\nHidden=true\n", LoginItemStatus::enabled},
    };
    for (const auto& [extra, status] : cases) {
        writeEntry(extra);
        EXPECT_EQ(item.status(), status) << extra;
    }
}

TEST_F(AutostartTest, TheEntryStartsTheInstalledProgramByItsStablePath)
{
    // A per-user copy runs from a version folder an update removes; a login starts its launcher.
    const std::filesystem::path root = home.path() / ".local/opt/Panefit";
    std::filesystem::create_directories(root / "versions/7/bin");
    std::ofstream(root / "install.json") << R"({"kind": "per-user"})";
    std::ofstream(root / "versions/7/bin/panefit") << "";
    // The target is relative to the link's own folder, so current leads to root/versions/7.
    std::filesystem::create_directory_symlink("versions/7", root / "current");
    const std::filesystem::path running = root / "versions/7/bin/panefit";
    // Paths compare by their text, not by the file they reach. Here current/bin/panefit and
    // versions/7/bin/panefit are the same file, yet only the spelling without the version number
    // passes.
    EXPECT_EQ(AutostartLoginItem::programFor(running), root / "current/bin/panefit") << "no launcher yet";
    std::filesystem::create_directories(home.path() / ".local/bin");
    // Resolved from .local/bin, this target is .local/opt/Panefit/current/bin/panefit. Once the
    // link exists, the same running path has to map to the launcher and no longer to current.
    std::filesystem::create_symlink("../opt/Panefit/current/bin/panefit", home.path() / ".local/bin/panefit");
    EXPECT_EQ(AutostartLoginItem::programFor(running), home.path() / ".local/bin/panefit");
    // The package's program and a build folder's are started where they are.
    EXPECT_EQ(AutostartLoginItem::programFor("/usr/bin/panefit"), "/usr/bin/panefit");
    EXPECT_EQ(AutostartLoginItem::programFor("/home/ada/src/build/src/app/panefit"),
              "/home/ada/src/build/src/app/panefit");
    EXPECT_TRUE(AutostartLoginItem::installedProgram().is_absolute());
}

TEST_F(AutostartTest, AnEnabledEntryThatStartsAnotherPathIsRewritten)
{
    // Reads the file afresh on every call, so each check sees what followProgram() has just left
    // there.
    auto text = [&] {
        std::ifstream in(entry);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    // Written by an older build (no path) or by a copy installed elsewhere.
    for (const std::string exec : {"panefit", "\"/usr/bin/panefit\""}) {
        SCOPED_TRACE(exec);
        std::filesystem::create_directories(entry.parent_path());
        // Neither switch-off key is present, so the entry counts as enabled and followProgram()
        // may rewrite its Exec line.
        std::ofstream(entry) << "[Desktop Entry]\nType=Application\nExec=" << exec << "\n";
        EXPECT_EQ(item.followProgram(), std::nullopt);
        EXPECT_NE(text().find("Exec=\"/opt/Pane fit/bin/panefit\"\n"), std::string::npos) << text();
        EXPECT_EQ(item.status(), LoginItemStatus::enabled);
    }
    // One already right is not written again; one the user switched off is left to them.
    const auto written = std::filesystem::last_write_time(entry);
    // Moves the timestamp back an hour so that a rewrite would show even if it fell within the
    // same clock tick as the first write.
    std::filesystem::last_write_time(entry, written - std::chrono::hours(1));
    EXPECT_EQ(item.followProgram(), std::nullopt);
    EXPECT_EQ(std::filesystem::last_write_time(entry), written - std::chrono::hours(1));
    writeEntry("Hidden=true\n");
    EXPECT_EQ(item.followProgram(), std::nullopt);
    // writeEntry() stores Exec=panefit, which differs from the item's program. Finding it
    // unchanged proves that the switched-off entry was skipped, not that it already matched.
    EXPECT_NE(text().find("Exec=panefit\n"), std::string::npos);
    // No entry: nothing is made.
    std::filesystem::remove(entry);
    EXPECT_EQ(item.followProgram(), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(entry));
}

TEST_F(AutostartTest, AFolderThatCannotBeMadeIsReported)
{
    // A file where the config folder should be: no write can succeed, even as root.
    std::ofstream(home.path() / "config-file") << "x";
    // Set after item was built, so the failure also depends on registerItem() looking up the
    // config folder when it is called. The variable belongs to the whole process; the check below
    // is an EXPECT, which carries on after a failure and so still reaches unsetenv().
    setenv("XDG_CONFIG_HOME", (home.path() / "config-file").c_str(), 1);
    EXPECT_NE(item.registerItem(), std::nullopt);
    unsetenv("XDG_CONFIG_HOME");
}

TEST(QtPreferencesTest, FlagsAndValuesSurviveAReload)
{
    TempHome home;
    {
        // The inner scope destroys the first object before the second is built, so the values read
        // later must have come from the file.
        QtPreferences prefs("com.marrowkit.panefit");
        EXPECT_FALSE(prefs.flag("loginItemCarriedOver"));
        EXPECT_TRUE(prefs.setFlag("loginItemCarriedOver", true));
        EXPECT_TRUE(prefs.setValue("name", std::string("Ada")));
    }
    QtPreferences again("com.marrowkit.panefit");
    EXPECT_TRUE(again.flag("loginItemCarriedOver"));
    EXPECT_EQ(again.value("name"), PreferenceValue(std::string("Ada")));
    EXPECT_TRUE(std::filesystem::exists(home.path() / ".config/com.marrowkit.panefit/preferences.ini"));
}

TEST(QtPreferencesTest, AnUnwritableFileIsReported)
{
    TempHome home;
    std::ofstream(home.path() / "config-file") << "x";
    setenv("XDG_CONFIG_HOME", (home.path() / "config-file").c_str(), 1);
    // Built after XDG_CONFIG_HOME points at a plain file, so its folder cannot be created and
    // setFlag() has to return false.
    QtPreferences prefs("com.marrowkit.panefit");
    EXPECT_FALSE(prefs.setFlag("loginItemCarriedOver", true));
    unsetenv("XDG_CONFIG_HOME");
}

TEST(CommandRunnerTest, OutputIsReadWhileTheProgramRuns)
{
    ProcessCommandRunner runner;
    // Far more than a pipe holds (64 KiB): a runner that waited before reading would hang here.
    const CommandResult big = runner.run("/bin/sh", {"-c", "head -c 400000 /dev/zero | tr '\\0' x; echo -10814 >&2; exit 3"});
    ASSERT_TRUE(big.started);
    EXPECT_EQ(big.exitStatus, 3);
    // The extra 7 bytes are "-10814" and its newline. They were written to stderr, so the size
    // shows that both streams end up in output and that the newline is kept. The echo runs after
    // the pipeline has finished, which is why the text comes last.
    EXPECT_EQ(big.output.size(), 400000u + 7u);
    EXPECT_TRUE(big.output.ends_with("-10814\n"));

    // A program that could not be launched is told apart by started and error, not by an exit
    // status.
    const CommandResult missing = runner.run("/nonexistent/tool", {});
    EXPECT_FALSE(missing.started);
    EXPECT_FALSE(missing.error.empty());
}

// Records each command as one list, executable first and arguments after it, and answers with
// whatever next holds at that moment. No process is started.
class FakeCommands final : public CommandRunner {
public:
    CommandResult next{true, 0, "", ""};
    std::vector<std::vector<std::string>> runs;
    CommandResult run(const std::string& executable, const std::vector<std::string>& arguments) override
    {
        std::vector<std::string> call{executable};
        call.insert(call.end(), arguments.begin(), arguments.end());
        runs.push_back(call);
        return next;
    }
};

// Holds everything adopt() works on. Declaration order matters: desktop is built from time, and
// env refers to the members above it, so it comes last.
class MigrationTest : public ::testing::Test {
protected:
    sim::VirtualTime time;
    sim::SimDesktop desktop{time};
    MemoryPreferences own;
    std::map<std::string, MemoryPreferences> others;
    FakeCommands commands;
    std::vector<std::function<void()>> jobs;
    std::vector<std::string> lines;

    legacyIdentity::Environment env{
        own,
        [this](const std::string& id) -> std::unique_ptr<Preferences> {
            // Tests for the key before indexing, because operator[] on the map would create an
            // empty set of preferences for an unknown identifier. A known one is handed out as a
            // copy, so changes made through it do not reach others.
            if (!others.contains(id))
                return nullptr;
            auto copy = std::make_unique<MemoryPreferences>();
            copy->values = others[id].values;
            return copy;
        },
        commands,
        [](const std::string& id) {
            return std::optional<StaleEntryReset>(StaleEntryReset{"/usr/bin/reset-tool", {"reset", "All", id}});
        },
        [this](std::function<void()> job) { jobs.push_back(std::move(job)); },
        &desktop,
        std::string("org.gnome.Settings"),
        "com.marrowkit.panefit"};

    void adopt(const std::vector<std::string>& older = {"com.marrowkit.panes"})
    {
        legacyIdentity::adopt(older, env, [this](const std::string& kind, const std::map<std::string, std::string>& f) {
            lines.push_back(kind + ": " + legacyIdentity::formatFields(f));
        });
    }
    void runJobs()
    {
        // Empties the queue before running it, so a job that queues another does not change the
        // vector being walked. The new job waits for the next runJobs().
        for (auto& job : std::exchange(jobs, {}))
            job();
    }
};

TEST_F(MigrationTest, FirstStartCopiesMissingPreferencesAndResetsTheOldEntries)
{
    others["com.marrowkit.panes"].values = {{"theme", std::string("dark")}, {"shared", std::string("old")}};
    own.values["shared"] = std::string("new");
    const Pid settingsApp = desktop.addApplication({.bundleID = "org.gnome.Settings", .name = "Settings"});
    desktop.setQuitsOnRequest(settingsApp, true);

    adopt();
    // "theme" is missing from the new preferences and is copied; "shared" exists in both, and the
    // newer value "new" wins over "old".
    EXPECT_EQ(own.value("theme"), PreferenceValue(std::string("dark")));
    EXPECT_EQ(own.value("shared"), PreferenceValue(std::string("new")));
    EXPECT_TRUE(own.flag("carriedOverLegacyDefaults"));
    // Already set although the reset command is still waiting in jobs.
    EXPECT_TRUE(own.flag("clearedLegacyPermissions"));
    // The reset waits for its background job; the settings application is asked to quit now.
    EXPECT_THAT(lines, ElementsAre("legacy-system-settings: outcome=quit, so it reads the new identifier when it opens"));
    runJobs();
    EXPECT_THAT(commands.runs, ElementsAre(ElementsAre("/usr/bin/reset-tool", "reset", "All", "com.marrowkit.panes")));
    EXPECT_EQ(lines.back(), "legacy-permissions: identifier=com.marrowkit.panes outcome=cleared status=0");

    lines.clear();
    // A second start finds both flags set, so it queues nothing and the count of commands stays at
    // one.
    adopt();
    runJobs();
    EXPECT_THAT(lines, IsEmpty());
    EXPECT_EQ(commands.runs.size(), 1u);
}

TEST_F(MigrationTest, ToolOutcomes)
{
    // Exit status 1 with -10814 in the output means the old copy is gone. The same number after
    // bytes that are not valid UTF-8 counts as a plain failure, as does status 2. A tool that
    // never started reports its error and has no status field.
    const std::vector<std::pair<CommandResult, std::string>> cases{
        {{true, 0, "", ""}, "identifier=com.marrowkit.panes outcome=cleared status=0"},
        {{true, 1, "  tccutil: No such bundle identifier \"x\": -10814\n", ""},
         "identifier=com.marrowkit.panes outcome=old copy not found; its rows stay for the person to remove status=1"},
        {{true, 1, "\xff\xfe -10814", ""}, "identifier=com.marrowkit.panes outcome=failed status=1"},
        {{true, 2, "boom", ""}, "identifier=com.marrowkit.panes outcome=failed status=2"},
        {{false, -1, "", "No such file or directory"},
         "error=No such file or directory identifier=com.marrowkit.panes outcome=failed"},
    };
    for (const auto& [result, line] : cases) {
        // Clears the flags left by the previous case; otherwise adopt() would treat this one as a
        // later start and do nothing.
        own.values.clear();
        lines.clear();
        commands.next = result;
        adopt();
        runJobs();
        EXPECT_THAT(lines, ElementsAre("legacy-permissions: " + line));
    }
}

TEST_F(MigrationTest, NothingToResetLeavesTheSettingsApplicationAlone)
{
    desktop.addApplication({.bundleID = "org.gnome.Settings", .name = "Settings"});
    // An older identifier that is ours in another case: no tool, no line, no quit.
    adopt({"COM.marrowkit.Panefit"});
    runJobs();
    EXPECT_THAT(lines, IsEmpty());
    EXPECT_THAT(commands.runs, IsEmpty());
    EXPECT_EQ(desktop.pidsOf("org.gnome.Settings").size(), 1u);
    // The step is marked done even with nothing to reset, so later starts skip it.
    EXPECT_TRUE(own.flag("clearedLegacyPermissions"));
}

TEST(MigrationFieldsTest, FieldsAreWrittenInKeyOrder)
{
    // Given as status, identifier, outcome; the map sorts by key, which yields identifier,
    // outcome, status.
    EXPECT_EQ(legacyIdentity::formatFields({{"status", "0"}, {"identifier", "a"}, {"outcome", "cleared"}}),
              "identifier=a outcome=cleared status=0");
    EXPECT_EQ(legacyIdentity::formatFields({}), "");
}

} // namespace
} // namespace panefit::testing
