// The developer options applied to a model on the simulated desk, in virtual time: what each
// sets, what waits and for how long, and what a build without the action reports.

#include "app/command_line_options.h"

#include "model/model_fixture.h"

#include <gmock/gmock.h>

#include <memory>

namespace panefit::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Each test passes arguments to a fresh model and then looks in two places: the model's own state,
// and `asked`, the log of the actions the options called. The log entries carry the virtual time,
// so one comparison covers what was called, when and in which order.
class CommandLineOptionsTest : public ModelFixture {
protected:
    void SetUp() override { addLaptop(); }

    // The shell's side: every action writes what it was asked into `asked`, with the virtual
    // time it ran at.
    CommandLineOptions::Actions recordingActions()
    {
        // The test feed is off here because it would add an update check of its own to the log.
        // Designated initializers must follow the order in which the members are declared.
        return {
            .perform = [this](Placement p) { note("perform " + std::string(placement::rawValue(p))); },
            .captureLayout = [this] { note("capture"); },
            .rebuildMenu = [this] { note("menu"); },
            .previewUpdateAvailable = [this](const std::string& v) { note("available " + v); },
            .previewUpdateWindow =
                [this](const std::string& stage, const std::optional<std::string>& notes) {
                    note("window " + stage + " " + notes.value_or("-"));
                },
            .renderStatusIcon = [this](const std::string& folder) { note("icon " + folder); },
            .setTourStartPage = [this](int page) { note("tour " + std::to_string(page)); },
            .popMenu = [this] { note("pop"); },
            .checkForUpdates = [this] { note("check"); },
            .testFeed = false,
            .unavailable = [this](std::string_view option) { note("unavailable " + std::string(option)); },
        };
    }

    // Builds the model over `layouts` and applies `arguments`.
    void run(std::vector<std::string> arguments, const std::vector<WindowLayout>& layouts = {},
             std::optional<CommandLineOptions::Actions> actions = std::nullopt)
    {
        // The order matters: the layouts are written before the model is built over them, and
        // forget stands between building and applying, so that `calls` shows what the options
        // caused. `asked` is not cleared here; tests that run several rows clear it themselves.
        writeLayouts(layouts);
        makeModel();
        forget();
        options = std::make_unique<CommandLineOptions>(*model, time, actions ? *actions : recordingActions(), ids());
        options->apply(CommandLine(std::move(arguments)));
    }

    // Puts the elapsed virtual time in whole milliseconds before the text, as in "3000ms perform
    // leftHalf".
    void note(const std::string& what)
    {
        asked.push_back(std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(time.elapsed()).count()) +
                        "ms " + what);
    }

    // Kept as a member so that the options outlive run: work that waits for its delay is dropped
    // when this object is destroyed.
    std::unique_ptr<CommandLineOptions> options;
    Strings asked;
};

TEST_F(CommandLineOptionsTest, WithoutOptionsOnlyTheAppearanceIsApplied)
{
    run({});
    // Ten virtual seconds are well past the longest delay these tests expect, 3000 ms, so work
    // that was wrongly scheduled would show up in the log.
    time.advance(std::chrono::seconds(10));

    EXPECT_EQ(calls, Strings{"appearance(matchMac)"});
    EXPECT_THAT(asked, IsEmpty());
    EXPECT_FALSE(model->pendingPane());
    EXPECT_FALSE(model->forcedAppearance());
}

TEST_F(CommandLineOptionsTest, PaneAndAppearance)
{
    // Without the option the appearance is matchMac. With it, only the exact text "dark" gives
    // dark in these rows: "Dark" and even "matchMac" come out as light. A last "--pane" has no
    // value after it and leaves the pane unset.
    struct Row {
        std::vector<std::string> arguments;
        std::optional<std::string> pane;
        const char* applied;
        Strings asked;
    } rows[] = {
        {{"--pane", "about", "--appearance", "dark"}, "about", "appearance(dark)", {}},
        {{"--appearance", "Dark"}, std::nullopt, "appearance(light)", {}},
        {{"--appearance", "matchMac"}, std::nullopt, "appearance(light)", {}},
        // Unchecked: an unknown pane is left for the settings window to ignore.
        {{"--pane", "About"}, "About", "appearance(matchMac)", {}},
        // The value is taken even when it is an option, and that option applies too.
        {{"--pane", "--capture"}, "--capture", "appearance(matchMac)", {"0ms capture"}},
        {{"--pane"}, std::nullopt, "appearance(matchMac)", {}},
    };
    for (const Row& row : rows) {
        asked.clear();
        run(row.arguments);
        EXPECT_EQ(model->pendingPane(), row.pane) << row.arguments[0];
        EXPECT_EQ(calls, Strings{row.applied}) << row.arguments[0];
        EXPECT_EQ(asked, row.asked) << row.arguments[0];
    }
}

TEST_F(CommandLineOptionsTest, LayoutIsChosenByExactName)
{
    // Two layouts share the name "Work", so the rows compare ids; the first one in the list is
    // expected. "work" must find its own layout, which shows that case counts.
    const std::vector<WindowLayout> layouts{sampleLayout("Work"), sampleLayout("work"), sampleLayout("Work")};
    struct Row {
        const char* name;
        std::optional<Uuid> pending;
    } rows[] = {
        {"Work", layouts[0].id},
        {"work", layouts[1].id},
        {"WORK", std::nullopt},
        {"Work ", std::nullopt},
    };
    // "WORK" and "Work " with its trailing blank match nothing: the name is neither folded nor
    // trimmed.
    for (const Row& row : rows) {
        run({"--layout", row.name}, layouts);
        EXPECT_EQ(model->pendingLayout(), row.pending) << row.name;
    }
}

TEST_F(CommandLineOptionsTest, PreviewLayoutEditAddsAColumnToThePendingLayoutOnly)
{
    const std::vector<WindowLayout> layouts{sampleLayout("Work"), sampleLayout("Play")};

    // The edit option stands before the option that names its layout, so this also shows that the
    // result does not depend on the order of the arguments.
    run({"--preview-layout-edit", "--layout", "Play"}, layouts);
    EXPECT_EQ(model->layouts()[0], layouts[0]);
    EXPECT_EQ(model->layouts()[1].panes.size(), 2u);
    // The edit goes through the undoable path, so it leaves a title to undo. The runs below check
    // that the title is missing when nothing was edited.
    EXPECT_EQ(model->undoTitle(), "Add Column");

    // With no layout named, or a name that no layout has, there is no pending layout to edit and
    // the option does nothing.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--preview-layout-edit"}, {"--preview-layout-edit", "--layout", "Elsewhere"}}) {
        run(arguments, layouts);
        EXPECT_EQ(model->layouts(), layouts);
        EXPECT_FALSE(model->undoTitle());
    }
}

TEST_F(CommandLineOptionsTest, ApplyLayoutAppliesTheFirstWithThatName)
{
    // "Play" comes first so that the match cannot be at index 0 by accident, and the second "Work"
    // shows that the search stops at the first hit.
    const std::vector<WindowLayout> layouts{sampleLayout("Play"), sampleLayout("Work"), sampleLayout("Work")};

    run({"--apply-layout", "Work"}, layouts);
    time.advance(std::chrono::seconds(60));
    // Stops the test here if nothing was applied, because the next line dereferences the result.
    ASSERT_TRUE(model->lastApply());
    EXPECT_EQ(model->lastApply()->layout, layouts[1].id);

    // This run builds a new model, so the earlier result is gone and an empty one means that
    // "work" matched no layout.
    run({"--apply-layout", "work"}, layouts);
    time.advance(std::chrono::seconds(60));
    EXPECT_FALSE(model->lastApply());
}

TEST_F(CommandLineOptionsTest, NumbersForThePaneIndexAndTheTourPage)
{
    // The two options treat bad numbers differently: an unreadable pane index stays unset, while
    // an unreadable tour page becomes 0. 99999999999 is a number but does not fit an int, so it
    // counts as unreadable. Negative pages are passed on as they are.
    struct Row {
        std::vector<std::string> arguments;
        std::optional<int> paneIndex;
        Strings asked;
    } rows[] = {
        {{"--select-pane", "2", "--tour-page", "-3"}, 2, {"0ms tour -3"}},
        {{"--select-pane", "+1", "--tour-page", "two"}, 1, {"0ms tour 0"}},
        {{"--select-pane", "1.5", "--tour-page", "99999999999"}, std::nullopt, {"0ms tour 0"}},
        {{"--tour-page", "4", "--select-pane"}, std::nullopt, {"0ms tour 4"}},
    };
    for (const Row& row : rows) {
        asked.clear();
        run(row.arguments);
        EXPECT_EQ(model->pendingPaneIndex(), row.paneIndex) << row.arguments[1];
        EXPECT_EQ(asked, row.asked) << row.arguments[1];
    }
}

TEST_F(CommandLineOptionsTest, PreviewStealAsksToMoveTheLeftHalfShortcut)
{
    run({"--preview-steal", "--open-app-picker"});
    // Read from the settings rather than written out, so the test does not depend on which keys
    // the left half has by default.
    const KeyCombo combo = model->settings().shortcuts.at(Placement::leftHalf);
    ASSERT_TRUE(model->pendingSteal());
    EXPECT_EQ(model->pendingSteal()->combo, combo);
    EXPECT_EQ(model->pendingSteal()->to, ShortcutOwner::placement(Placement::rightHalf));
    EXPECT_EQ(model->pendingSteal()->from, ShortcutOwner::placement(Placement::leftHalf));
    EXPECT_EQ(model->pendingPane(), "shortcuts");
    EXPECT_TRUE(model->pendingAppPicker());

    // Without a shortcut for the left half there is nothing to steal.
    Settings s = model->settings();
    s.shortcuts.erase(Placement::leftHalf);
    model->setSettings(s);
    // The first run left both values set. They are cleared so that the checks below see only what
    // the second apply does.
    model->setPendingSteal(std::nullopt);
    model->setPendingPane(std::nullopt);
    // Applies to the same model on purpose: run would build a new one and lose the shortcut just
    // removed.
    options->apply(CommandLine({"--preview-steal"}));
    EXPECT_FALSE(model->pendingSteal());
    EXPECT_FALSE(model->pendingPane());
}

TEST_F(CommandLineOptionsTest, DelayedOptionsRunOnTime)
{
    // The arguments are deliberately out of time order: "--place" comes first but runs last, after
    // 3000 ms. "--preview-notes" has no entry of its own; its path is handed to the update window.
    run({"--place", "leftHalf", "--preview-update-window", "downloading", "--preview-notes", "/tmp/n.md",
         "--pop-menu", "--check-for-updates", "--preview-update-available", "9.9", "--render-status-icon", "/tmp/i"});

    // Checked before time moves: these three run inside apply itself. The menu is rebuilt after
    // the availability has changed.
    EXPECT_EQ(asked, (Strings{"0ms available 9.9", "0ms menu", "0ms icon /tmp/i"}));
    time.advance(std::chrono::seconds(10));
    EXPECT_EQ(asked, (Strings{"0ms available 9.9", "0ms menu", "0ms icon /tmp/i", "1000ms window downloading /tmp/n.md",
                              "1000ms pop", "1000ms check", "3000ms perform leftHalf"}));
}

TEST_F(CommandLineOptionsTest, OnlyARawPlacementIsPerformed)
{
    // A shortened name, a wrong first letter and a trailing blank are each refused. The empty log
    // also shows that such a value is not reported as an unavailable option.
    for (const char* value : {"left", "LeftHalf", "leftHalf "}) {
        asked.clear();
        run({"--place", value});
        time.advance(std::chrono::seconds(10));
        EXPECT_THAT(asked, IsEmpty()) << value;
    }
}

TEST_F(CommandLineOptionsTest, ATestFeedChecksForUpdatesWithoutTheFlag)
{
    auto actions = recordingActions();
    // Stands in for the flag: the check comes after the same 1000 ms as with
    // "--check-for-updates".
    actions.testFeed = true;
    run({}, {}, actions);
    time.advance(std::chrono::seconds(10));
    EXPECT_EQ(asked, Strings{"1000ms check"});
}

TEST_F(CommandLineOptionsTest, WaitingWorkIsDroppedWithTheOptions)
{
    run({"--place", "leftHalf", "--pop-menu"});
    // Destroyed before any delay has passed. The clock still moves on afterwards, so work that
    // survived its owner would be caught.
    options.reset();
    time.advance(std::chrono::seconds(10));
    EXPECT_THAT(asked, IsEmpty());
}

TEST_F(CommandLineOptionsTest, OptionsThisBuildCannotServeSaySo)
{
    // Every action except the report is left empty. An option whose action is missing must be
    // reported instead of calling the empty function, which would throw.
    CommandLineOptions::Actions none;
    none.unavailable = [this](std::string_view option) { note(std::string(option)); };
    run({"--capture", "--place", "leftHalf", "--place", "rightHalf", "--preview-update-available", "2.0",
         "--preview-update-window", "ready", "--render-status-icon", "/tmp", "--tour-page", "1", "--pop-menu",
         "--check-for-updates", "--pane", "general"},
        {}, none);
    time.advance(std::chrono::seconds(10));

    // The reports come at 0 ms, even for options that would otherwise wait, and "--place" is
    // reported once although it was given twice. "--pane" needs no action and still works, as the
    // last check shows.
    EXPECT_EQ(asked, (Strings{"0ms --capture", "0ms --place", "0ms --preview-update-available",
                              "0ms --preview-update-window", "0ms --render-status-icon", "0ms --tour-page",
                              "0ms --pop-menu", "0ms --check-for-updates"}));
    EXPECT_EQ(model->pendingPane(), "general");
}

TEST_F(CommandLineOptionsTest, QuitCompetitorsAsksEachRunningOneInOrder)
{
    // Does not use run, because the competitors have to be set after the model is built and before
    // the options are applied.
    writeLayouts({});
    makeModel();
    const auto known = Competitor::known();
    // Guards the access to known[1] below.
    ASSERT_GE(known.size(), 2u);
    model->setCompetitors({{known[0], RunningApp{.pid = 41, .bundleID = {}, .name = "First"}},
                           {known[1], RunningApp{.pid = 42, .bundleID = {}, .name = "Second"}}});
    forget();
    // The options object lives only for this statement, so both requests have to be made within
    // apply and not after a delay.
    CommandLineOptions(*model, time, recordingActions()).apply(CommandLine({"--quit-competitors"}));

    EXPECT_EQ(events("competitor"), (Strings{"asked First to quit", "asked Second to quit"}));
}

} // namespace
} // namespace panefit::testing
