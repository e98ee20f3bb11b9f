// Construction, the settings observer, saving and its notice, notices, update checks, trust and
// other window managers.

#include "core/document_file.h"
#include "model/model_fixture.h"

#include <gmock/gmock.h>

#include <fstream>
#include <iterator>

#include <sys/stat.h>

namespace panefit::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// Holds one action on a fixture-built model against several records of it: the model's own state,
// the files in the data folder, the calls made to the shell, and the lines written to the
// diagnostics. Construction is what reads the stored files and the trust state, so a test prepares
// those before makeModel. After that, forget drops the calls and events so far and tick moves the
// clock, so that the checks see only the step under test. Several tests make a write fail or
// repeat an equal value, because saving, the notice and the callbacks must agree there too.
class ModelSettings : public ModelFixture {};

TEST_F(ModelSettings, UnreadableFilesAreKeptAsideAndReportedSettingsFirst)
{
    writeFile("settings.json", "[1, 2]");   // not an object: defaults
    writeFile("layouts.json", "{\"a\": 1}"); // not an array: no layouts
    makeModel();

    // The two notices have different ids, so neither replaces the other, and their order in the
    // list is part of what is checked.
    ASSERT_EQ(model->notices().size(), 2u);
    const Notice& settings = model->notices()[0];
    const Notice& layouts = model->notices()[1];
    EXPECT_EQ(settings.id, "unreadable-settings.json");
    EXPECT_EQ(layouts.id, "unreadable-layouts.json");
    ASSERT_TRUE(settings.reveal && layouts.reveal);
    // The part of the name after "unreadable-" is not fixed, so it is read back from the notice
    // and built into the expected texts and diagnostics lines.
    const std::string settingsCopy = settings.reveal->filename().string();
    const std::string layoutsCopy = layouts.reveal->filename().string();
    EXPECT_THAT(settingsCopy, StartsWith("settings.json.unreadable-"));
    EXPECT_THAT(layoutsCopy, StartsWith("layouts.json.unreadable-"));
    EXPECT_TRUE(std::filesystem::exists(*settings.reveal));
    EXPECT_EQ(settings.text, "Panefit could not read some of your settings in settings.json, so it used defaults for "
                             "them. The old file is kept in ~/data/Panefit as " + settingsCopy + ".");
    EXPECT_EQ(layouts.text, "Panefit could not read some of your layouts in layouts.json, so it used defaults for "
                            "them. The old file is kept in ~/data/Panefit as " + layoutsCopy + ".");

    // The whole list is compared: these notices leave only their settings-unreadable lines,
    // without the "notice:" line that post writes.
    EXPECT_EQ(events(), (Strings{"settings-unreadable: settings.json kept as " + settingsCopy,
                                 "settings-unreadable: layouts.json kept as " + layoutsCopy}));
    EXPECT_EQ(model->settings(), Settings());
    EXPECT_THAT(model->layouts(), IsEmpty());
    // Nothing is written back until the user changes something.
    EXPECT_EQ(settingsOnDisk(), Settings());
    // The check above would also pass if defaults had been written over the file, so the raw bytes
    // are compared as well.
    std::ifstream in(dataFolder / "settings.json");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "[1, 2]");
}

// Without a copy the text loses its sentence about the kept file, and reveal points at the data
// folder instead of at a file.
TEST_F(ModelSettings, AProblemWithoutACopyGetsTheShortTextAndRevealsTheFolder)
{
    // Something where the document should be that exists, cannot be read, and cannot be copied;
    // the diagnostics say what became of it.
    const std::pair<std::function<void(const std::filesystem::path&)>, std::string> cases[] = {
        {[](const std::filesystem::path& p) { std::filesystem::create_directories(p); }, "Is a directory"},
        {[](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "not a regular file"},
    };
    for (const auto& [make, reason] : cases) {
        SCOPED_TRACE(reason);
        // In the first round no model has been made yet, so the folder may not exist.
        std::filesystem::create_directories(dataFolder);
        // Clears what the previous round left, since mkfifo fails on a path that exists.
        // remove_all handles the directory and the FIFO alike, and a missing path is no error.
        std::filesystem::remove_all(dataFolder / "settings.json");
        make(dataFolder / "settings.json");
        // Drops the previous round's diagnostics, because events() is compared as a whole below.
        forget();
        makeModel();

        ASSERT_EQ(model->notices().size(), 1u);
        EXPECT_EQ(model->notices()[0],
                  (Notice{"unreadable-settings.json",
                          "Panefit could not read some of your settings in settings.json, so it used defaults for them.",
                          dataFolder}));
        EXPECT_EQ(events(), Strings{"settings-unreadable: settings.json left where it is, without a copy: it could not "
                                    "be read (" + reason + ")"});
    }
}

TEST_F(ModelSettings, ReadableFilesLoadQuietly)
{
    Settings stored;
    stored.gap = 12;
    // The text comes from toJson, so the test follows the stored format without spelling it out.
    writeFile("settings.json", stored.toJson().dump());
    writeLayouts({sampleLayout("Work")});
    makeModel();

    EXPECT_THAT(model->notices(), IsEmpty());
    EXPECT_EQ(model->settings().gap, 12);
    ASSERT_EQ(model->layouts().size(), 1u);
    EXPECT_EQ(model->layouts()[0].name, "Work");
    EXPECT_THAT(events(), IsEmpty());
}

// One row of the observer table: change edits a copy of the current settings, and calls is the
// complete list of shell calls that edit must cause.
struct SettingsChange {
    const char* name;
    std::function<void(Settings&)> change;
    Strings calls; // in order
};

class SettingsObserver : public ModelFixture, public ::testing::WithParamInterface<SettingsChange> {};

// Every row must be saved, flashed and recorded, even gapOnly, which needs no call to the shell.
TEST_P(SettingsObserver, SavesFlashesRecordsAndCallsBackForWhatChanged)
{
    makeModel();
    // Moves the clock past construction, so a flash equal to now can only come from the write
    // below.
    tick();
    Settings changed = model->settings();
    GetParam().change(changed);
    model->setSettings(changed);

    EXPECT_EQ(calls, GetParam().calls);
    EXPECT_EQ(model->settings(), changed);
    EXPECT_EQ(settingsOnDisk(), changed);
    EXPECT_EQ(model->savedFlash(), time.now());
    // One write gives one line, however many fields it changed: everythingInOrder makes five calls
    // but still records a single change.
    EXPECT_EQ(events(), Strings{"settings: changed"});
}

INSTANTIATE_TEST_SUITE_P(
    Table, SettingsObserver,
    ::testing::Values(
        SettingsChange{"gapOnly", [](Settings& s) { s.gap = 10; }, {}},
        SettingsChange{"loginAndDockTogether",
                       [](Settings& s) {
                           // Two fields in a single write: each gets its own call, the login item
                           // before the Dock.
                           s.launchAtLogin = true;
                           s.showInDock = false;
                       },
                       {"launchAtLogin(true)", "dock(false)"}},
        SettingsChange{"menuBarIcon", [](Settings& s) { s.showMenuBarIcon = false; }, {"menu"}},
        SettingsChange{"oneShortcut", [](Settings& s) { s.shortcuts.erase(Placement::leftHalf); }, {"shortcuts"}},
        SettingsChange{"appearance", [](Settings& s) { s.appearance = Appearance::dark; }, {"appearance(dark)"}},
        SettingsChange{"everythingInOrder",
                       [](Settings& s) {
                           // The fields are set in exactly the reverse of the expected calls, so
                           // the order has to come from the model and not from the edit.
                           s.appearance = Appearance::light;
                           s.showInDock = false;
                           s.showMenuBarIcon = false;
                           s.launchAtLogin = true;
                           s.shortcuts.clear();
                       },
                       {"shortcuts", "launchAtLogin(true)", "menu", "dock(false)", "appearance(light)"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Equality with the current value is what stops a write: no save, no callback, no diagnostics line
// and no word to observers.
TEST_F(ModelSettings, AnEqualWriteDoesNothingAtAll)
{
    makeModel();
    int told = 0;
    auto sub = model->observe([&](ModelField) { ++told; });
    model->setSettings(model->settings());
    model->completeOnboarding();
    // forget does not touch told, so the count spans all three writes: 0 for the equal one, 2 for
    // the first completion, 0 for the second.
    forget();
    model->completeOnboarding(); // already completed

    EXPECT_THAT(calls, IsEmpty());
    EXPECT_THAT(events(), IsEmpty());
    EXPECT_EQ(told, 2); // settings and savedFlash, from the first completeOnboarding only
}

// A failed save does not roll the change back: memory and the shell go on with the new value, and
// only the flash is withheld.
TEST_F(ModelSettings, AFailedSaveKeepsTheChangePostsTheNoticeAndAGoodSaveClearsIt)
{
    // A data folder whose parent is a file can never be made.
    std::ofstream(home.path() / "blocker") << "x";
    const auto folder = home.path() / "blocker" / "Panefit";
    makeModel(folder);

    Settings changed = model->settings();
    changed.showInDock = false;
    model->setSettings(changed);

    EXPECT_EQ(model->settings(), changed);
    EXPECT_EQ(calls, (Strings{"menu", "dock(false)"})); // the notice's menu rebuild, then the change
    EXPECT_EQ(model->savedFlash(), std::nullopt);
    ASSERT_EQ(model->notices().size(), 1u);
    const Notice notice = model->notices()[0];
    EXPECT_EQ(notice.id, "save-failed");
    EXPECT_EQ(notice.reveal, folder);
    // The middle of the text is the reason for the failure, which is not pinned down here, so only
    // the start and the end are compared.
    EXPECT_THAT(notice.text, StartsWith("Panefit could not save to ~/blocker/Panefit: "));
    EXPECT_THAT(notice.text, ::testing::EndsWith(" Changes work until Panefit quits."));
    const Strings lines = events();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_THAT(lines[0], StartsWith("save-failed: settings.json: "));
    // Posting the notice records its full text, between the failure itself and the summary of the
    // change.
    EXPECT_EQ(lines[1], "notice: " + notice.text);
    EXPECT_EQ(lines[2], "settings: changed, not saved");

    // The next change, once the folder can be made, saves everything and takes the notice away.
    std::filesystem::remove(home.path() / "blocker");
    forget();
    tick();
    // changed still carries showInDock = false from the failed save, so this write has to bring
    // both edits to disk.
    changed.gap = 4;
    model->setSettings(changed);
    EXPECT_THAT(model->notices(), IsEmpty());
    // The rebuild comes from the notice going away, since a new gap alone calls nothing.
    EXPECT_EQ(calls, Strings{"menu"});
    EXPECT_EQ(model->savedFlash(), time.now());
    // A fresh store reads the file independently of the model, and finds the gap of 4 together
    // with the earlier Dock change.
    EXPECT_EQ(SettingsStore(folder, time).load(), changed);
}

TEST_F(ModelSettings, ASettingsDocumentTooLargeToReadBackIsNotSavedAndSaysSo)
{
    makeModel();
    // Reads raw bytes and gives an empty string when there is no file, so the later comparison
    // also holds for a document that was never written.
    auto onDisk = [&] {
        std::ifstream in(model->store().url(), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::string saved = onDisk();
    Settings huge = model->settings();
    // The string alone is as long as the limit, so the JSON around it takes the document just past
    // 16 MiB, which the notice rounds up to 17.
    huge.preset = std::string(DocumentFile::sizeLimit, 'p');
    model->setSettings(huge);

    EXPECT_EQ(model->settings(), huge) << "the change works until Panefit quits";
    ASSERT_EQ(model->notices().size(), 1u);
    EXPECT_EQ(model->notices()[0].id, "save-failed");
    EXPECT_THAT(model->notices()[0].text, ::testing::HasSubstr("settings.json would be 17 MiB, more than the 16 MiB"));
    EXPECT_EQ(onDisk(), saved);
    // With a category given, events returns only that category's lines, without the prefix.
    EXPECT_EQ(events("settings"), Strings{"changed, not saved"});
}

// Both documents share one save-failed notice, so it may go only when neither has an unsaved
// change.
TEST_F(ModelSettings, TheSaveFailedNoticeStaysWhileTheOtherDocumentIsStillUnsaved)
{
    makeModel();
    model->store().beforeReplace = [] { return false; }; // every settings write is interrupted
    Settings changed = model->settings();
    changed.gap = 8;
    model->setSettings(changed);
    ASSERT_EQ(model->notices().size(), 1u);

    // A good write of the layouts says nothing about the settings, which are still not on disk.
    model->newLayout();
    EXPECT_EQ(model->notices().size(), 1u);
    EXPECT_EQ(layoutsOnDisk().size(), 1u);

    model->store().beforeReplace = {};
    // The value has to differ from the 8 already in memory, because an equal write would not try
    // to save at all.
    changed.gap = 9;
    model->setSettings(changed);
    EXPECT_THAT(model->notices(), IsEmpty());
    EXPECT_EQ(settingsOnDisk().gap, 9);
}

// An id appears at most once in the list: posting it again removes the old entry and appends the
// new one, so "a" ends up behind "b".
TEST_F(ModelSettings, PostingReplacesByIdAndMovesToTheEnd)
{
    makeModel();
    model->post({"a", "first", std::nullopt});
    model->post({"b", "second", std::nullopt});
    model->post({"a", "again", std::nullopt});
    EXPECT_EQ(model->notices(), (std::vector<Notice>{{"b", "second", std::nullopt}, {"a", "again", std::nullopt}}));
    // The diagnostics keep all three posts, although the list has dropped the replaced one.
    EXPECT_EQ(events("notice"), (Strings{"first", "second", "again"}));
    EXPECT_EQ(calls, (Strings{"menu", "menu", "menu"}));

    forget();
    model->dismissNotice("nothing-like-it");
    model->dismissNotice("a");
    EXPECT_EQ(model->notices(), (std::vector<Notice>{{"b", "second", std::nullopt}}));
    EXPECT_EQ(calls, (Strings{"menu", "menu"})); // also for an id that was not there
    EXPECT_THAT(events(), IsEmpty());
}

// One row: the setter is called with from and then with to, and nullopt stands for a value that is
// not known.
struct UpdateChecksCase {
    const char* name;
    std::optional<bool> from;
    std::optional<bool> to;
    Strings calls;
    Strings events;
};

class AutomaticUpdateChecks : public ModelFixture, public ::testing::WithParamInterface<UpdateChecksCase> {};

TEST_P(AutomaticUpdateChecks, EchoOnlyChangesBetweenKnownValues)
{
    makeModel();
    model->setAutomaticUpdateChecks(GetParam().from);
    // Drops whatever the step to the from value did, so that calls and events describe the second
    // step alone.
    forget();
    tick();
    model->setAutomaticUpdateChecks(GetParam().to);

    EXPECT_EQ(model->automaticUpdateChecks(), GetParam().to);
    EXPECT_EQ(calls, GetParam().calls);
    EXPECT_EQ(events(), GetParam().events);
    // The flash goes together with the callback; in the rows without one it must still be empty
    // after both steps.
    EXPECT_EQ(model->savedFlash().has_value(), !GetParam().calls.empty());
}

// Only the last two rows go from one known value to a different one, so only they reach the
// updater. Learning a value or losing it is not a choice by the user.
INSTANTIATE_TEST_SUITE_P(
    Table, AutomaticUpdateChecks,
    ::testing::Values(UpdateChecksCase{"seededFromNothing", std::nullopt, false, {}, {}},
                      UpdateChecksCase{"updaterGone", true, std::nullopt, {}, {}},
                      UpdateChecksCase{"equal", true, true, {}, {}},
                      UpdateChecksCase{"switchedOff", true, false, {"updateChecks(false)"},
                                       {"settings: automatic update checks off"}},
                      UpdateChecksCase{"switchedOn", false, true, {"updateChecks(true)"},
                                       {"settings: automatic update checks on"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ModelSettings, TrustIsReadAtConstructionAndRefreshedOnlyWhenItChanged)
{
    desktop.setTrusted(false);
    makeModel();
    EXPECT_FALSE(model->accessibilityTrusted());

    int told = 0;
    auto sub = model->observe(ModelField::accessibilityTrusted, [&] { ++told; });
    // The trust state is the same as at construction, so observers of the field hear nothing.
    model->refreshTrust();
    EXPECT_EQ(told, 0);
    desktop.setTrusted(true);
    model->refreshTrust();
    EXPECT_TRUE(model->accessibilityTrusted());
    EXPECT_EQ(told, 1);
}

TEST_F(ModelSettings, QuittingAWindowManagerRefreshesTheListASecondLater)
{
    const Pid rectangle = desktop.addApplication({.bundleID = "com.knollsoft.Rectangle"}); // no name
    makeModel();
    model->refreshCompetitors();
    ASSERT_EQ(model->competitors().size(), 1u);
    // The application reported no name, so this one must come from what the model knows about the
    // bundle ID.
    EXPECT_EQ(model->competitors()[0].first.name, "Rectangle");
    EXPECT_EQ(model->competitors()[0].second.pid, rectangle);

    forget();
    model->quit(model->competitors()[0].second);
    // The diagnostics use the running application's own name, and write "?" when it has none.
    EXPECT_EQ(events(), Strings{"competitor: asked ? to quit"});
    // The two steps bracket the delay: at 0.9 s the old list still stands, and at 1.0 s the
    // refresh has run.
    time.advance(seconds(0.9));
    EXPECT_EQ(model->competitors().size(), 1u); // it has gone, but the list waits its second
    EXPECT_THAT(calls, IsEmpty());
    time.advance(seconds(0.1));
    EXPECT_THAT(model->competitors(), IsEmpty());
    EXPECT_EQ(calls, Strings{"menu"});
}

TEST_F(ModelSettings, ActivityShowsTheNewestEntriesOfTheLog)
{
    makeModel();
    // A second log on the same folder and clock plays the writer; the model sees the entries only
    // through the files.
    ActivityLog log(dataFolder, time);
    for (int i = 0; i < 3; ++i) {
        log.append(ActivityEntry::placedPane("Work", "App " + std::to_string(i), "w", "d", Rect{}, Rect{}, time.now()));
        // Gives each entry a time of its own, so that newest is well defined.
        tick();
    }
    model->refreshActivity();
    ASSERT_EQ(model->activity().size(), 3u);
    // Entries were written as App 0, App 1, App 2, and the list starts with the last one.
    EXPECT_EQ(model->activity()[0].app, "App 2");
}

TEST_F(ModelSettings, AppearanceFollowsTheForcedOneFirst)
{
    makeModel();
    model->applyAppearance();
    // Setting the forced value makes no call by itself: the list below holds exactly the two calls
    // from applyAppearance.
    model->setForcedAppearance(Appearance::dark);
    model->applyAppearance();
    EXPECT_EQ(calls, (Strings{"appearance(matchMac)", "appearance(dark)"}));
    model->replayTour();
    EXPECT_EQ(calls.back(), "tour");
}

} // namespace
} // namespace panefit::testing
