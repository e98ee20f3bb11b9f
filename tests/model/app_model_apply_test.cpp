// Applying a layout from the model: what the user can see afterwards (activity, diagnostics, the
// last apply), and which layout a display change picks.

#include "model/model_fixture.h"

#include <gmock/gmock.h>

namespace panefit::testing {
namespace {

using ::testing::IsEmpty;

class ModelApply : public ModelFixture {
protected:
    void SetUp() override
    {
        addLaptop();
        editor = addFrontApp("org.gnome.TextEditor", "Text Editor", {100, 100, 800, 600}, "Notes");
        terminal = addFrontApp("org.gnome.Terminal", "Terminal", {200, 200, 700, 500}, "Shell");
    }

    static Pane paneFor(const Uuid& id, std::optional<AppRef> app, const UnitRect& rect)
    {
        Pane p;
        p.id = id;
        p.rect = rect;
        p.app = std::move(app);
        return p;
    }

    WindowLayout workLayout()
    {
        WindowLayout work = sampleLayout("Work");
        work.panes = {paneFor(nextID(), AppRef{"org.gnome.TextEditor", "Text Editor"}, {0, 0, 0.5, 1}),
                      paneFor(nextID(), AppRef{"org.gnome.Terminal", "Terminal"}, {0.5, 0, 0.5, 1}),
                      paneFor(nextID(), std::nullopt, {0, 0, 1, 1}),
                      paneFor(nextID(), AppRef{"org.example.Missing", "Missing"}, {0, 0, 1, 1})};
        return work;
    }

    // Runs the apply to its end in virtual time; returns whether it finished.
    bool applyToEnd(const Uuid& id, bool unattended = false)
    {
        bool done = false;
        model->startApply(id, unattended, [&] { done = true; });
        return time.advanceUntil([&] { return done; }, std::chrono::seconds(60));
    }

    // "Calc": one pane for a calculator that is installed, not running, and shows its window
    // three seconds after it has started, `launchDelay` after it was opened.
    WindowLayout calculatorLayout(Duration launchDelay = Duration::zero())
    {
        desktop.installApplication({.bundleID = "org.gnome.Calculator",
                                    .name = "Calculator",
                                    .launchDelay = launchDelay,
                                    .windowDelay = std::chrono::seconds(3),
                                    .windows = {sim::WindowSpec{.title = "Calculator", .frame = {0, 40, 300, 400}}}});
        WindowLayout calc = sampleLayout("Calc");
        calc.panes = {paneFor(nextID(), AppRef{"org.gnome.Calculator", "Calculator"}, {0, 0, 0.5, 0.5})};
        return calc;
    }

    AppWindow editor;
    AppWindow terminal;
};

TEST_F(ModelApply, PlacedPanesGoToTheActivityLogAndTheRestToDiagnostics)
{
    const WindowLayout work = workLayout();
    writeLayouts({work});
    makeModel();
    Settings s = model->settings();
    s.gap = 6;
    model->setSettings(s);
    forget();

    ASSERT_TRUE(applyToEnd(work.id));

    EXPECT_EQ(model->layoutEngine().gap, 6);
    EXPECT_EQ(events("layout"), (Strings{"Work: Missing notInstalled", "applied Work: 2 placed of 4 panes"}));

    ASSERT_TRUE(model->lastApply());
    EXPECT_EQ(model->lastApply()->layout, work.id);
    EXPECT_EQ(model->lastApply()->date, time.now());
    ASSERT_EQ(model->lastApply()->results.size(), 4u);
    EXPECT_EQ(model->lastApply()->results[0].status.kind, PaneStatus::Kind::placed);
    EXPECT_EQ(model->lastApply()->results[2].status.kind, PaneStatus::Kind::empty);

    // Newest first: the terminal was placed after the editor.
    const auto& activity = model->activity();
    ASSERT_EQ(activity.size(), 2u);
    EXPECT_EQ(activity[1].action, "layout");
    EXPECT_EQ(activity[1].title, "Layout: Work");
    EXPECT_EQ(activity[1].app, "Text Editor");
    EXPECT_EQ(activity[1].window, "Notes");
    EXPECT_EQ(activity[1].display, "Built-in Display");
    EXPECT_EQ(activity[1].from, (ActivityFrame{100, 100, 800, 600}));
    const Rect placed = desktop.frameOf(editor.window);
    EXPECT_EQ(activity[1].to, (ActivityFrame{placed.x, placed.y, placed.width, placed.height}));
    EXPECT_EQ(activity[0].app, "Terminal");
    EXPECT_EQ(ActivityLog(dataFolder, time).recent(10), activity);
}

TEST_F(ModelApply, WithoutTrustEveryPaneIsReportedRefused)
{
    desktop.setTrusted(false);
    WindowLayout work = workLayout();
    work.panes.resize(2);
    writeLayouts({work});
    makeModel();
    forget();

    ASSERT_TRUE(applyToEnd(work.id, true));
    EXPECT_EQ(events("layout"), (Strings{"Work: Text Editor refused(\"accessibility not granted\")",
                                         "Work: Terminal refused(\"accessibility not granted\")",
                                         "applied Work: 0 placed of 2 panes"}));
    EXPECT_THAT(model->activity(), IsEmpty());
    EXPECT_EQ(model->lastApply()->results.size(), 2u);
}

TEST_F(ModelApply, TheEditedVersionIsApplied)
{
    const WindowLayout work = workLayout();
    writeLayouts({work});
    makeModel();
    WindowLayout edited = work;
    edited.panes.resize(1);
    edited.panes[0].rect = UnitRect{0.5, 0, 0.5, 1};
    model->update(edited, std::string("Move"));
    forget();

    ASSERT_TRUE(applyToEnd(work.id));
    ASSERT_EQ(model->lastApply()->results.size(), 1u);
    EXPECT_EQ(model->lastApply()->results[0].pane, edited.panes[0]);
    EXPECT_EQ(events("layout"), Strings{"applied Work: 1 placed of 1 panes"});
}

TEST_F(ModelApply, AnEmptyLayoutAndAnUnknownLayout)
{
    WindowLayout bare = sampleLayout("Bare");
    bare.panes.clear();
    writeLayouts({bare});
    makeModel();
    forget();

    ASSERT_TRUE(applyToEnd(nextID()));
    EXPECT_THAT(events(), IsEmpty());
    EXPECT_EQ(model->lastApply(), std::nullopt);

    ASSERT_TRUE(applyToEnd(bare.id));
    EXPECT_EQ(events("layout"), Strings{"applied Bare: 0 placed of 0 panes"});
    ASSERT_TRUE(model->lastApply());
    EXPECT_THAT(model->lastApply()->results, IsEmpty());
}

TEST_F(ModelApply, FinishesOnlyOnceTheLaunchedApplicationShowsItsWindow)
{
    const WindowLayout calc = calculatorLayout();
    writeLayouts({calc});
    makeModel();
    forget();

    bool done = false;
    model->startApply(calc.id, false, [&] { done = true; });
    time.advance(std::chrono::seconds(2));
    EXPECT_FALSE(done);
    EXPECT_EQ(model->lastApply(), std::nullopt);
    // Other work goes on meanwhile, edits included.
    model->deleteLayout(calc.id);

    ASSERT_TRUE(time.advanceUntil([&] { return done; }, std::chrono::seconds(30)));
    EXPECT_EQ(events("layout"), Strings{"applied Calc: 1 placed of 1 panes"});
    EXPECT_EQ(model->lastApply()->layout, calc.id);
}

TEST_F(ModelApply, TheFirstMatchingAutomaticLayoutIsTheOneForTheseDisplays)
{
    WindowLayout manual = sampleLayout("Manual"); // matches, but does not apply itself
    WindowLayout other = sampleLayout("Other desk");
    other.displays = {DisplayKey{"DELL U2720Q", 1920, 1080}};
    other.applyOnConnect = true;
    WindowLayout first = sampleLayout("First");
    first.applyOnConnect = true;
    WindowLayout second = sampleLayout("Second");
    second.applyOnConnect = true;
    writeLayouts({manual, other, first, second});
    makeModel();

    EXPECT_EQ(model->layoutForCurrentDisplays()->name, "First");
    addMonitor({1512, 0});
    EXPECT_EQ(model->layoutForCurrentDisplays(), std::nullopt);
}

// On Linux an application counts as running only once it has a window, so a second apply of a
// layout still waiting for a launched application would launch it again.
TEST_F(ModelApply, ASecondApplyOfALayoutStillApplyingDoesNothing)
{
    const WindowLayout calc = calculatorLayout(std::chrono::seconds(2));
    WindowLayout work = workLayout();
    writeLayouts({calc, work});
    makeModel();
    std::vector<std::string> told;
    Subscription watching = model->observe(ModelField::applying, [&] { told.push_back("applying"); });
    forget();

    int finished = 0;
    model->startApply(calc.id, false, [&] { ++finished; });
    EXPECT_TRUE(model->isApplying(calc.id));
    time.advance(std::chrono::seconds(1));
    model->startApply(calc.id, true, [&] { ++finished; });   // from a display change
    model->startApply(work.id, false, [&] { ++finished; });  // another layout is not held up
    EXPECT_EQ(model->applying(), (std::set<Uuid>{calc.id, work.id}));

    ASSERT_TRUE(time.advanceUntil([&] { return finished == 3; }, std::chrono::seconds(60)));
    EXPECT_EQ(desktop.openRequests().size(), 1u);
    EXPECT_EQ(desktop.pidsOf("org.gnome.Calculator").size(), 1u);
    EXPECT_THAT(model->applying(), IsEmpty());
    EXPECT_EQ(events("layout"), (Strings{"Work: Missing notInstalled", "applied Work: 2 placed of 4 panes",
                                         "applied Calc: 1 placed of 1 panes"}));
    EXPECT_EQ(told.size(), 4u); // each layout in and out once

    // Once finished, the layout applies again.
    ASSERT_TRUE(applyToEnd(calc.id));
    EXPECT_EQ(events("layout").size(), 4u);
}

// The scheduler drops the unfinished apply when it goes, after the model: ending it must not
// reach back into the model (the address sanitizer watches this one).
TEST_F(ModelApply, AnApplyDroppedAfterTheModelIsGoneTouchesNothing)
{
    const WindowLayout calc = calculatorLayout();
    writeLayouts({calc});
    makeModel();
    bool finished = false;
    model->startApply(calc.id, false, [&] { finished = true; });
    time.advance(std::chrono::seconds(1));

    EXPECT_TRUE(model->isApplying(calc.id));
    model.reset();
    EXPECT_FALSE(finished);
}

struct DetailCase {
    const char* name;
    std::optional<AppRef> app;
    PaneStatus status;
    std::string detail;

    friend void PrintTo(const DetailCase& c, std::ostream* os) { *os << c.name; }
};

class UnplacedDetail : public ::testing::TestWithParam<DetailCase> {};

TEST_P(UnplacedDetail, NamesTheLayoutTheApplicationAndTheStatus)
{
    Pane pane;
    pane.app = GetParam().app;
    EXPECT_EQ(AppModel::unplacedDetail("Work", PaneResult{pane, GetParam().status}), GetParam().detail);
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnplacedDetail,
    ::testing::Values(
        DetailCase{"notInstalled", AppRef{"x", "Xed"}, PaneStatus::of(PaneStatus::Kind::notInstalled),
                   "Work: Xed notInstalled"},
        DetailCase{"emptyPaneWithoutDisplay", std::nullopt, PaneStatus::of(PaneStatus::Kind::displayMissing),
                   "Work: empty displayMissing"},
        DetailCase{"refusalQuoted", AppRef{"x", "Xed"}, PaneStatus::refused(R"(say "no" \ now)"),
                   R"(Work: Xed refused("say \"no\" \\ now"))"},
        // A window the pane had taken before its display went is named with the frame it has.
        DetailCase{"windowGivenBack", AppRef{"x", "Xed"},
                   PaneStatus::givenBack("Notes", Rect{100, 80, 800, 600}, Rect{100, 80, 800, 600}),
                   "Work: Xed displayMissing, its window back at 100,80 800\u00D7600"},
        DetailCase{"windowGivenBackWithinAPoint", AppRef{"x", "Xed"},
                   PaneStatus::givenBack("Notes", Rect{-1279.6, 20.4, 800.5, 599.5}, Rect{-1280, 20, 800, 600}),
                   "Work: Xed displayMissing, its window back at -1280,20 801\u00D7600"},
        // Not where it was (it was on a display that went too, or it would not go back): only
        // where it is.
        DetailCase{"windowGivenBackElsewhere", AppRef{"x", "Xed"},
                   PaneStatus::givenBack("Notes", Rect{0, 33, 960, 949}, Rect{1600, 80, 800, 600}),
                   "Work: Xed displayMissing, its window at 0,33 960\u00D7949"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace panefit::testing
