// Links through the handler on the simulated desk, in virtual time: what moves, what applies,
// which pane opens, and what the diagnostics keep.

#include "app/link_handler.h"

#include "engine/window_manager.h"
#include "engine/window_watcher.h"
#include "model/model_fixture.h"

#include <gmock/gmock.h>

#include <memory>

namespace panefit::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Joins a real handler, model and window manager on one simulated laptop display. Placements go
// through the manager, while opening settings is only counted, so no window is needed.
class LinkHandlerTest : public ModelFixture {
protected:
    void SetUp() override
    {
        addLaptop();
        editor = addFrontApp("org.gnome.TextEditor", "Text Editor", {200, 100, 800, 600}, "notes.txt");
    }

    // Builds the model with these layouts and a handler over it in `locale`.
    void start(const std::vector<WindowLayout>& layouts = {}, const std::string& locale = "en_US")
    {
        // The layouts have to be written before the model is made, for the model to know them.
        // Tests call this again for each table row, so it also resets the counter and the recorded
        // events.
        writeLayouts(layouts);
        makeModel();
        handler = std::make_unique<LinkHandler>(*model, recorder, time, locale,
                                                LinkHandler::Actions{
                                                    .perform = [this](Placement p) { manager.perform(p, [](auto&&...) {}); },
                                                    .openSettings = [this] { ++settingsOpened; },
                                                });
        settingsOpened = 0;
        forget();
    }

    Rect frame() { return desktop.frameOf(editor.window); }

    // The name of the layout the last apply placed, after letting every apply run to its end.
    std::optional<std::string> applied()
    {
        // Sixty virtual seconds let placements and applies finish before the result is read. This
        // moves the clock, so anything that must be seen earlier has to be checked before calling
        // it.
        time.advance(std::chrono::seconds(60));
        if (!model->lastApply())
            return std::nullopt;
        return model->layout(model->lastApply()->layout)->name;
    }

    AppWindow editor;
    // The order of these members matters: the manager takes the watcher at construction, and the
    // handler's actions call the manager. Members are destroyed in reverse, so the handler goes
    // first.
    WindowWatcher watcher{desktop, desktop, desktop, time};
    // With no gap, a half is exactly half the width of the display, which keeps the expected
    // frames simple.
    WindowManager manager{WindowManager::Options{.gap = 0, .cycling = false, .sizeStep = 60}, services(), watcher,
                          time, time};
    std::unique_ptr<LinkHandler> handler;
    int settingsOpened = 0;
};

// On the 1512 by 982 display, half the width is 756, and the 33 left free at the top plus 949
// makes up the full height.
constexpr Rect leftHalf{0, 33, 756, 949};

TEST_F(LinkHandlerTest, APlacementMovesTheFocusedWindowAMomentLater)
{
    start();
    const Rect before = frame();

    handler->open("panefit://place/leftHalf");

    // Stops one millisecond short of the delay, where the window must not have moved; the next
    // millisecond moves it.
    time.advance(LinkHandler::placeDelay - std::chrono::milliseconds(1));
    EXPECT_EQ(frame(), before);
    time.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(frame(), leftHalf);
    EXPECT_THAT(events(), ElementsAre("link: panefit://place/leftHalf"));
}

// The links fail in different ways: wrong case in scheme, first part or placement, a missing name,
// an unknown first part, a foreign scheme, or no text at all. None may log, schedule, move or open
// anything.
TEST_F(LinkHandlerTest, LinksThatAskForNothingLeaveNoTrace)
{
    start({sampleLayout("Work")});
    model->setPendingPane("about");
    forget();
    const Rect before = frame();
    // Other parts may have timers waiting already, so the count is compared with this one and not
    // with zero.
    const std::size_t waiting = time.pendingCount();

    for (const char* link : {"panefit://place/LeftHalf", "PANEFIT://place/leftHalf", "Panefit://settings/general",
                             "panefit://LAYOUT/Work", "panefit://place", "panefit://layout/", "panefit://",
                             "panefit://open/Work", "https://place/leftHalf", "panefit-devel://settings", ""})
        handler->open(link);
    // Checked before time advances, because a wrongly scheduled placement would no longer be
    // pending afterwards.
    EXPECT_EQ(time.pendingCount(), waiting);
    time.advance(std::chrono::seconds(60));

    EXPECT_EQ(frame(), before);
    EXPECT_THAT(events(), IsEmpty());
    EXPECT_FALSE(model->lastApply());
    EXPECT_EQ(model->pendingPane(), "about");
    EXPECT_EQ(settingsOpened, 0);
}

TEST_F(LinkHandlerTest, ALayoutIsFoundByNameIgnoringCaseFirstInListOrder)
{
    // Both the second and the third layout match when case is ignored, and the earlier one in the
    // list has to win.
    start({sampleLayout("Mail"), sampleLayout("WORK desk"), sampleLayout("Work Desk")});

    handler->open("panefit-dev://layout/work%20DESK");

    EXPECT_EQ(applied(), "WORK desk");
    // The log keeps the link as it was written, with %20 still in place, although the name was
    // decoded for the search.
    EXPECT_EQ(events("link"), Strings{"panefit-dev://layout/work%20DESK"});
}

TEST_F(LinkHandlerTest, AnUnknownLayoutOnlyLeavesItsLinkLine)
{
    start({sampleLayout("Work")});

    handler->open("panefit://layout/Play");

    EXPECT_FALSE(applied());
    EXPECT_THAT(events(), ElementsAre("link: panefit://layout/Play"));
}

// Decoding A%2520B once gives A%20B; decoding it twice would give "A B". That name is in the list
// too, so a second decoding would apply the wrong layout and be noticed.
TEST_F(LinkHandlerTest, ALayoutNameIsDecodedOnce)
{
    struct Row {
        const char* link;
        std::optional<std::string> applied;
    } rows[] = {
        {"panefit://layout/100%25", "100%"},
        {"panefit://layout/A%2520B", "A%20B"},
        {"panefit://layout/caf%C3%A9", "Caf\u00e9"},
        {"panefit://layout/caf%E9", std::nullopt}, // not UTF-8: kept as written, and no name is that
    };
    for (const Row& row : rows) {
        start({sampleLayout("A B"), sampleLayout("100%"), sampleLayout("A%20B"), sampleLayout("Caf\u00e9")});
        handler->open(row.link);
        EXPECT_EQ(applied(), row.applied) << row.link;
    }
}

// In Turkish the capital of i is İ, so istanbul matches; in English it is I, and the same link
// finds nothing. Capitals also let ß match SS, and a letter with a separate combining accent
// equals the single accented character.
TEST_F(LinkHandlerTest, LayoutNamesCompareByTheLocalesCapitals)
{
    // Turkish pairs İ with i and I with ı; elsewhere İ lowers to i with a dot above.
    struct Row {
        const char* locale;
        const char* link;
        std::optional<std::string> applied;
    } rows[] = {
        {"tr_TR", "panefit://layout/istanbul", "\u0130STANBUL"},
        {"en_US", "panefit://layout/istanbul", std::nullopt},
        {"en_US", "panefit://layout/STRASSE", "stra\u00dfe"},
        {"en_US", "panefit://layout/Cafe%CC%81", "Caf\u00e9"}, // e and a combining accent
    };
    for (const Row& row : rows) {
        start({sampleLayout("\u0130STANBUL"), sampleLayout("stra\u00dfe"), sampleLayout("Caf\u00e9")}, row.locale);
        handler->open(row.link);
        EXPECT_EQ(applied(), row.applied) << row.locale << " " << row.link;
    }
}

// Pane names ignore case, unlike placements. A missing, unknown or undecodable pane still opens
// the window and leaves the pending pane as it was. The query is cut from the recorded text.
TEST_F(LinkHandlerTest, SettingsLinksOpenTheWindowOnTheNamedPane)
{
    struct Row {
        const char* link;
        std::optional<std::string> pending; // "about" was pending before
        const char* recorded;
    } rows[] = {
        {"panefit://settings/shortcuts", "shortcuts", "panefit://settings/shortcuts"},
        {"panefit://settings/Redoza%20Red", "tremorLog", "panefit://settings/Redoza%20Red"},
        {"panefit://settings/GENERAL?from=web", "general", "panefit://settings/GENERAL"},
        {"panefit://settings", "about", "panefit://settings"},
        {"panefit://settings/nowhere", "about", "panefit://settings/nowhere"},
        {"panefit://settings/%FF", "about", "panefit://settings/%FF"},
    };
    for (const Row& row : rows) {
        start();
        model->setPendingPane("about");
        // Setting up the pending pane may leave events of its own, so they are cleared before the
        // link is opened.
        forget();

        handler->open(row.link);

        EXPECT_EQ(model->pendingPane(), row.pending) << row.link;
        EXPECT_EQ(settingsOpened, 1) << row.link;
        EXPECT_EQ(events("link"), Strings{row.recorded});
    }
}

TEST_F(LinkHandlerTest, SeveralLinksRunInOrder)
{
    start({sampleLayout("Work")});

    handler->open(std::vector<std::string>{"panefit://place/rightHalf", "panefit://settings/about",
                                           "panefit://place/leftHalf", "panefit://layout/work"});

    // Settings open at once, before any time has passed, while the placements are still waiting
    // for their delay.
    EXPECT_EQ(settingsOpened, 1);
    EXPECT_EQ(applied(), "Work");
    EXPECT_EQ(frame(), leftHalf); // the right half first, then the left
    EXPECT_EQ(events("link"), (Strings{"panefit://place/rightHalf", "panefit://settings/about",
                                       "panefit://place/leftHalf", "panefit://layout/work"}));
}

// A placement still waiting must not outlive the handler, since running it would reach into a
// destroyed object.
TEST_F(LinkHandlerTest, AWaitingPlacementIsDroppedWithTheHandler)
{
    start();
    const Rect before = frame();

    handler->open("panefit://place/leftHalf");
    handler.reset();
    time.advance(std::chrono::seconds(1));

    EXPECT_EQ(frame(), before);
}

TEST_F(LinkHandlerTest, AHugeLinkIsRecordedShort)
{
    start();

    handler->open("panefit://settings/" + std::string(1 << 20, 'x') + "?q");

    const auto lines = events("link");
    ASSERT_EQ(lines.size(), 1u);
    // The prefix up to and including the slash is 19 characters, so recordLimit - 19 of the x's
    // fill the limit and the ellipsis comes on top. The query at the end is gone as well.
    EXPECT_EQ(lines[0], ("panefit://settings/" + std::string(linkText::recordLimit - 19, 'x') + "\u2026"));
}

} // namespace
} // namespace panefit::testing
