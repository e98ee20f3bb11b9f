// The agent's events applied to the model: what each event changes, what malformed text leaves
// alone, and the window elements that outlive the events.

#include "platform/kwin/agent_model.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace panefit::kwin {
namespace {

using nlohmann::json;

// Takes doubles, so whole numbers reach the model as JSON floats (404.0), while the snapshot
// writes most of its numbers as integers.
json frame(double x, double y, double w, double h) { return {{"x", x}, {"y", y}, {"width", w}, {"height", h}}; }

// The batch most tests start from. {a} spells out nearly every field and {b} leaves most of them
// out, so one shows what is read and the other what is defaulted. The screens are listed with
// index 1 first and only that one has a work area, and the fraction in 10.5 must survive the
// reading.
const char* const snapshot = R"([{"event": "snapshot", "desktop": 2, "active": "{b}",
  "screens": [
    {"index": 1, "name": "Virtual-1", "frame": {"x": 1280, "y": 0, "width": 1280, "height": 800},
     "workArea": {"x": 1280, "y": 0, "width": 1280, "height": 760}},
    {"index": 0, "name": "Virtual-0", "frame": {"x": 0, "y": 0, "width": 1280, "height": 800}}],
  "windows": [
    {"id": "{a}", "pid": 41, "resourceClass": "org.kde.konsole", "resourceName": "konsole",
     "desktopFileName": "org.kde.konsole", "caption": "Shell", "frame": {"x": 10.5, "y": 20, "width": 640, "height": 480},
     "minSize": {"width": 100, "height": 50}, "maxSize": {"width": 2147483647, "height": 2147483647},
     "stacking": 3, "desktop": -1, "type": "dialog", "transient": true, "minimized": true, "fullScreen": true,
     "skipTaskbar": true, "keepAbove": true, "keepBelow": true, "managed": false, "x11": true},
    {"id": "{b}", "pid": 42, "caption": "Editor", "frame": {"x": 0, "y": 0, "width": 800, "height": 600}, "stacking": 1}]}])";

// Each test gets a fixture of its own, so the model starts with no windows and no screens. Within
// a test the batches add up, as they do in a running session.
class AgentModelTest : public ::testing::Test {
protected:
    // Applies one batch and expects the text as a whole to be accepted. Single bad events inside a
    // list are no error of the batch, so tests of those go through here too; text that is not a
    // list has to call applyAll itself. EXPECT rather than ASSERT, because a function that returns
    // a value cannot use ASSERT.
    AgentNotices feed(const std::string& text)
    {
        std::string error;
        AgentNotices n = model.applyAll(text, &error);
        EXPECT_EQ(error, "") << text;
        return n;
    }
    // Wraps one window object in a list of one event and sends it as text, so a value built in C++
    // takes the same way through the parser as the agent's own batches. json::array makes the
    // outer level a list.
    AgentNotices windowEvent(const json& window) { return feed(json::array({{{"event", "window"}, {"window", window}}}).dump()); }

    AgentModel model;
};

TEST_F(AgentModelTest, ASnapshotGivesEveryFieldOfWindowsAndScreens)
{
    AgentNotices n = feed(snapshot);
    EXPECT_EQ(n.added, (std::vector<std::string>{"{a}", "{b}"}));
    EXPECT_TRUE(n.removed.empty());
    EXPECT_TRUE(n.screensChanged);
    EXPECT_TRUE(n.activeChanged);
    EXPECT_EQ(model.active(), "{b}");
    EXPECT_EQ(model.currentDesktop(), 2);

    // The expected window starts from the defaults and is compared whole, which also covers what
    // the snapshot does not mention: {a} has no clientSize and no sizeSteps there, so the model
    // must not have made any up.
    AgentWindow a;
    a.id = "{a}";
    a.pid = 41;
    a.resourceClass = "org.kde.konsole";
    a.resourceName = "konsole";
    a.desktopFileName = "org.kde.konsole";
    a.caption = "Shell";
    a.frame = {10.5, 20, 640, 480};
    a.minSize = {100, 50};
    a.maxSize = {2147483647, 2147483647};
    a.stacking = 3;
    a.desktop = -1;
    a.type = WindowType::dialog;
    a.transient = a.minimized = a.fullScreen = a.skipTaskbar = a.keepAbove = a.keepBelow = true;
    a.managed = false;
    a.x11 = true;
    // window() gives a pointer that is null for an unknown id, so the test has to stop here before
    // the next line dereferences it.
    ASSERT_TRUE(model.window("{a}"));
    EXPECT_EQ(*model.window("{a}"), a);

    // Fields an event leaves out keep their defaults.
    const AgentWindow* b = model.window("{b}");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->type, WindowType::normal);
    EXPECT_EQ(b->desktop, 1);
    EXPECT_TRUE(b->managed);
    EXPECT_EQ(b->resourceClass, "");

    // Screens in the compositor's order, whatever order they came in; a screen without a work
    // area is all work area.
    ASSERT_EQ(model.screens().size(), 2u);
    EXPECT_EQ(model.screens()[0], (AgentScreen{0, "Virtual-0", {0, 0, 1280, 800}, {0, 0, 1280, 800}}));
    // The work area is 40 lower than the frame, 760 against 800, so a mix-up of the two rectangles
    // would show.
    EXPECT_EQ(model.screens()[1], (AgentScreen{1, "Virtual-1", {1280, 0, 1280, 800}, {1280, 0, 1280, 760}}));

    // The same snapshot again is no news.
    n = feed(snapshot);
    EXPECT_TRUE(n.added.empty());
    EXPECT_FALSE(n.screensChanged);
    EXPECT_FALSE(n.activeChanged);
}

TEST_F(AgentModelTest, AWindowEventReplacesOnlyTheFieldsItHoldsWithTheRightType)
{
    feed(snapshot);
    // A copy, not the pointer: the events below change the window in the model, and a pointer
    // would change along with it and compare equal to itself.
    const AgentWindow before = *model.window("{a}");

    // Each value is of the wrong type, sign or range: the window keeps what it had.
    const std::vector<std::pair<const char*, json>> rows = {
        {"negative pid", {{"pid", -1}}},
        {"fractional pid", {{"pid", 41.5}}},
        {"pid as text", {{"pid", "12"}}},
        {"pid as bool", {{"pid", true}}},
        {"pid past int", {{"pid", 4294967296LL}}},
        {"caption as number", {{"caption", 5}}},
        {"class as null", {{"resourceClass", nullptr}}},
        {"frame missing a side", {{"frame", {{"x", 1}, {"y", 2}, {"width", 3}}}}},
        {"frame with text", {{"frame", {{"x", "1"}, {"y", 2}, {"width", 3}, {"height", 4}}}}},
        {"frame of negative width", {{"frame", {{"x", 1}, {"y", 2}, {"width", -3}, {"height", 4}}}}},
        {"frame out of reach", {{"frame", {{"x", 1e300}, {"y", 2}, {"width", 3}, {"height", 4}}}}},
        {"frame as list", {{"frame", json::array({1, 2, 3, 4})}}},
        {"negative minimum", {{"minSize", {{"width", -1}, {"height", 1}}}}},
        {"minimum missing a side", {{"minSize", {{"width", 10}}}}},
        {"maximum as text", {{"maxSize", {{"width", "900"}, {"height", 600}}}}},
        {"maximum as list", {{"maxSize", json::array({900, 600})}}},
        {"negative client size", {{"clientSize", {{"width", 400}, {"height", -1}}}}},
        {"client size as bool", {{"clientSize", true}}},
        {"size steps as text", {{"sizeSteps", "6x13"}}},
        {"stacking past int", {{"stacking", 1e12}}},
        {"fractional stacking", {{"stacking", 2.5}}},
        {"desktop below all", {{"desktop", -2}}},
        {"type as number", {{"type", 3}}},
        {"minimized as number", {{"minimized", 0}}},
        {"managed as text", {{"managed", "true"}}},
    };
    // All rows go to the same window of the same model, so a value that slipped through would fail
    // the later rows as well. The numbers past int are picked to show a careless cast: 4294967296
    // is 2^32, which cut to 32 bits would become a pid of 0.
    for (const auto& [name, fields] : rows) {
        json window = fields;
        window["id"] = "{a}";
        AgentNotices n = windowEvent(window);
        // An event for a window already known is no arrival, even when its only value was refused.
        EXPECT_TRUE(n.added.empty()) << name;
        EXPECT_EQ(*model.window("{a}"), before) << name;
    }

    // Good values replace, the rest stay.
    windowEvent({{"id", "{a}"}, {"caption", "Renamed"}, {"frame", {{"x", -5}, {"y", 0}, {"width", 1}, {"height", 0}}},
                 {"minimized", false}, {"pid", "x"}});
    // Fields are judged one by one: the unreadable pid leaves 41 in place while its three
    // neighbours in the same event are taken. A negative position and a height of 0 are good
    // values; only a negative width or height spoils a frame, as the row with -3 shows.
    AgentWindow after = before;
    after.caption = "Renamed";
    after.frame = {-5, 0, 1, 0};
    after.minimized = false;
    EXPECT_EQ(*model.window("{a}"), after);
}

TEST_F(AgentModelTest, SizeLimitsAreTheClientsBoundsWithTheDecorationAround)
{
    // 2147483647 is the largest int and stands for a side without a maximum. With both sides at it
    // no maximum is expected at all; with one side bounded the pair is kept as it came, as in
    // Size{900, 2147483647}.
    const json unbounded = {{"width", 2147483647}, {"height", 2147483647}};
    auto size = [](double w, double h) { return json{{"width", w}, {"height", h}}; };
    // The limits are listed as minimum, maximum and size steps, with nullopt where the window sets
    // no such limit.
    struct Row {
        const char* name;
        json fields;
        SizeLimits limits;
    };
    // What surrounds the client is the frame less the client size, and it is added to both bounds.
    // In the decorated row that is 404 - 400 = 4 across and 332 - 300 = 32 down, so a client fixed
    // at 400x300 gives a frame fixed at 404x332. In the last row the difference is negative, 300 -
    // 400 = -100, and must count as 0, or the minimum of 365 would shrink to 265. Size steps are
    // passed on without the decoration.
    const std::vector<Row> rows = {
        {"no bounds", {{"minSize", size(0, 0)}, {"maxSize", unbounded}}, {}},
        {"a minimum", {{"minSize", size(365, 508)}, {"maxSize", unbounded}}, {Size{365, 508}, std::nullopt, std::nullopt}},
        {"a minimum width only", {{"minSize", size(900, 0)}, {"maxSize", unbounded}}, {Size{900, 0}, std::nullopt, std::nullopt}},
        {"one size", {{"minSize", size(400, 300)}, {"maxSize", size(400, 300)}}, {Size{400, 300}, Size{400, 300}, std::nullopt}},
        {"a maximum width only", {{"maxSize", size(900, 2147483647)}}, {std::nullopt, Size{900, 2147483647}, std::nullopt}},
        {"Qt's no maximum", {{"maxSize", size(16777215, 16777215)}}, {}},
        {"no maximum of zero", {{"maxSize", size(0, 0)}}, {}},
        // A title bar of 30 and borders of 2 around a client of one size: the frame is held.
        {"a decorated client", {{"frame", frame(0, 0, 404, 332)}, {"clientSize", size(400, 300)},
                                {"minSize", size(400, 300)}, {"maxSize", size(400, 300)}},
         {Size{404, 332}, Size{404, 332}, std::nullopt}},
        {"a terminal's cells", {{"sizeSteps", size(6, 13)}}, {std::nullopt, std::nullopt, Size{6, 13}}},
        {"steps of a pixel", {{"sizeSteps", size(1, 1)}}, {}},
        // Caught between two changes, the client may report more than its frame: no decoration.
        {"a client larger than its frame", {{"frame", frame(0, 0, 300, 200)}, {"clientSize", size(400, 300)},
                                            {"minSize", size(365, 508)}},
         {Size{365, 508}, std::nullopt, std::nullopt}},
    };
    // A new id for each row, {w0}, {w1} and so on. Fields an event leaves out keep their earlier
    // values, so a shared window would carry the bounds of one row into the next.
    int i = 0;
    for (const Row& row : rows) {
        json window = row.fields;
        window["id"] = "{w" + std::to_string(i++) + "}";
        // Rows without a frame of their own name no clientSize either, so there is no decoration
        // to work out and the bounds are expected unchanged.
        if (!window.contains("frame"))
            window["frame"] = frame(0, 0, 640, 800);
        windowEvent(window);
        const AgentWindow* w = model.window(window["id"].get<std::string>());
        ASSERT_TRUE(w) << row.name;
        EXPECT_EQ(frameLimits(*w), row.limits) << row.name;
    }
}

TEST_F(AgentModelTest, WindowTypesAreReadByNameAndUnknownKindsAreOther)
{
    // A type that is no string, such as the 3 in the field test above, leaves the window's type
    // alone; a string that names no listed kind is expected to read as other.
    const std::vector<std::pair<const char*, WindowType>> rows = {
        {"normal", WindowType::normal}, {"dialog", WindowType::dialog},       {"utility", WindowType::utility},
        {"toolbar", WindowType::toolbar}, {"menu", WindowType::menu},         {"splash", WindowType::splash},
        {"notification", WindowType::notification}, {"dock", WindowType::dock}, {"desktop", WindowType::desktop},
        {"other", WindowType::other}, {"criticalNotification", WindowType::other},
    };
    for (const auto& [name, type] : rows) {
        // An id and a type are enough of an event to create {w} in the first row. The later rows
        // retype that same window.
        windowEvent({{"id", "{w}"}, {"type", name}});
        EXPECT_EQ(model.window("{w}")->type, type) << name;
    }
}

TEST_F(AgentModelTest, MalformedTextNeverThrowsNorLosesAWindowOrAScreen)
{
    feed(snapshot);
    // Copies taken before the bad input. Everything below is measured against them, so the whole
    // lists must stay equal, not just their lengths.
    const auto windows = model.windows();
    const auto screens = model.screens();

    // Texts that are no complete JSON list, each of which must be reported through the error. The
    // last one breaks off after a removal of {a} that would be valid by itself: a batch cut short
    // must not be applied in part.
    const std::vector<const char*> notLists = {"", "{", "{}", "null", "\"snapshot\"", "[{\"event\": \"removed\", \"id\": \"{a}\""};
    for (const char* text : notLists) {
        std::string error;
        AgentNotices n = model.applyAll(text, &error);
        EXPECT_NE(error, "") << text;
        EXPECT_TRUE(n.removed.empty()) << text;
    }

    // Here each text is a well-formed list, so feed expects no error, and it is the single events
    // that are unusable: wrong kinds, missing or empty ids, ids never seen. A snapshot that lacks
    // a usable window list must not be taken for one saying that all windows are gone.
    const std::vector<const char*> badEvents = {
        R"([1, null, "x", [], {}])",
        R"([{"event": 5}, {"event": null}, {"event": "unheard-of", "id": "{a}"}])",
        R"([{"event": "removed"}, {"event": "removed", "id": 5}, {"event": "removed", "id": ""}])",
        R"([{"event": "removed", "id": "{never-seen}"}])",
        R"([{"event": "snapshot", "windows": {"id": "{a}"}}, {"event": "snapshot", "windows": null}])",
        R"([{"event": "snapshot"}])",
        R"([{"event": "window"}, {"event": "window", "window": []}, {"event": "window", "window": {"id": ""}}])",
        R"([{"event": "window", "window": {"id": 7}}, {"event": "window", "window": {"caption": "no id"}}])",
        R"([{"event": "snapshot", "screens": [{"index": "0", "frame": {}}, {"name": "no index"}]}])",
        R"([{"event": "snapshot", "screens": [{"index": -1, "frame": {"x": 0, "y": 0, "width": 1, "height": 1}}]}])",
        R"([{"event": "snapshot", "screens": {}}, {"event": "snapshot", "desktop": "2", "active": 5}])",
        R"([{"event": "active", "id": 5}, {"event": "active", "id": ""}, {"event": "active"}])",
    };
    // The texts follow each other on one model, so each also proves that the ones before it left
    // nothing behind.
    for (const char* text : badEvents) {
        AgentNotices n = feed(text);
        EXPECT_TRUE(n.added.empty()) << text;
        EXPECT_TRUE(n.removed.empty()) << text;
        EXPECT_FALSE(n.screensChanged) << text;
        EXPECT_FALSE(n.activeChanged) << text;
        EXPECT_EQ(model.windows(), windows) << text;
        EXPECT_EQ(model.screens(), screens) << text;
        EXPECT_EQ(model.active(), "{b}") << text;
        EXPECT_EQ(model.currentDesktop(), 2) << text;
    }

    // Among bad events, a good one still counts.
    AgentNotices n = feed(R"([{"event": 1}, {"event": "window", "window": {"id": "{c}"}}, "junk"])");
    EXPECT_EQ(n.added, (std::vector<std::string>{"{c}"}));
}

TEST_F(AgentModelTest, WindowsGoWhenRemovedOrLeftOutOfASnapshot)
{
    feed(snapshot);
    AgentNotices n = feed(R"([{"event": "removed", "id": "{b}"}])");
    EXPECT_EQ(n.removed, (std::vector<std::string>{"{b}"}));
    EXPECT_FALSE(model.window("{b}"));
    // The focus cannot stay on a window that went.
    EXPECT_TRUE(n.activeChanged);
    EXPECT_FALSE(model.active());

    // A snapshot is the full list of windows, so {a}, which it does not name, is gone. {b} is not
    // reported a second time, since its removal was told in the batch before. The screen has to be
    // in there, because a snapshot without one would replace nothing here, as the next test shows.
    n = feed(R"([{"event": "snapshot", "windows": [{"id": "{c}"}],
                  "screens": [{"index": 0, "frame": {"x": 0, "y": 0, "width": 1280, "height": 800}}]}])");
    EXPECT_EQ(n.added, (std::vector<std::string>{"{c}"}));
    EXPECT_EQ(n.removed, (std::vector<std::string>{"{a}"}));
    EXPECT_EQ(model.windows().size(), 1u);
    EXPECT_TRUE(n.screensChanged);
    EXPECT_EQ(model.screens().size(), 1u);
}

TEST_F(AgentModelTest, ASnapshotWithoutAScreenReplacesNothingOfAViewWithScreens)
{
    // A compositor always has a screen; a snapshot without one (another program's forgery, or a
    // compositor caught between outputs) must not empty the view.
    const std::vector<const char*> screenless = {
        R"([{"event": "snapshot", "windows": [], "screens": [], "active": null, "desktop": 1}])",
        R"([{"event": "snapshot", "windows": [{"id": "{c}"}], "active": "{c}", "desktop": 3}])",
        R"([{"event": "snapshot", "windows": [], "screens": [{"index": "0"}], "active": null}])",
    };
    // The three texts lack a screen in different ways: an empty list, no list, and a list whose
    // one entry cannot be read. Each also brings other windows, focus or desktop, and those have
    // to be dropped along with the screens. A fresh model per text keeps the cases apart.
    for (const char* text : screenless) {
        AgentModel fresh;
        fresh.applyAll(snapshot);
        const auto windows = fresh.windows();
        const auto screens = fresh.screens();
        AgentNotices n = fresh.applyAll(text);
        EXPECT_TRUE(n.added.empty() && n.removed.empty() && !n.screensChanged && !n.activeChanged) << text;
        EXPECT_EQ(fresh.windows(), windows) << text;
        EXPECT_EQ(fresh.screens(), screens) << text;
        EXPECT_EQ(fresh.active(), "{b}") << text;
        EXPECT_EQ(fresh.currentDesktop(), 2) << text;
    }
    // Before any screen is known, windows are still windows.
    AgentNotices n = feed(R"([{"event": "snapshot", "windows": [{"id": "{c}"}], "screens": []}])");
    // The loop used models of its own, so the fixture's model has seen no screen until now. With
    // no view to protect, the screenless snapshot is applied.
    EXPECT_EQ(n.added, (std::vector<std::string>{"{c}"}));
}

// Notices describe the difference between the model before the batch and after it, not the single
// events. A window counts as new if it was created within the batch and is still there at the end.
TEST_F(AgentModelTest, ABatchTellsOnlyWhatChangedAcrossIt)
{
    feed(snapshot);
    AgentNotices n = feed(R"([{"event": "window", "window": {"id": "{brief}"}}, {"event": "removed", "id": "{brief}"},
                              {"event": "removed", "id": "{a}"}, {"event": "window", "window": {"id": "{a}"}},
                              {"event": "removed", "id": "{b}"}, {"event": "window", "window": {"id": "{new}"}}])");
    // {brief} came and went: never there for anyone. {a} went and came back: a new window.
    EXPECT_EQ(n.added, (std::vector<std::string>{"{a}", "{new}"}));
    // {a} stands in both lists. Whoever acts on the notices by id has to handle removed before
    // added, or the window that came back would be dropped again.
    EXPECT_EQ(n.removed, (std::vector<std::string>{"{a}", "{b}"}));
}

// An Element is the number other code holds on to in place of the compositor's id. It has to stay
// the same through changes of its window and must never come to mean another one.
TEST_F(AgentModelTest, ElementsAreStableForAWindowsLifeAndNeverReused)
{
    feed(snapshot);
    Element a = model.element("{a}");
    Element b = model.element("{b}");
    EXPECT_NE(a, b);
    EXPECT_NE(a.id, 0u);
    EXPECT_EQ(model.idOf(a), "{a}");
    EXPECT_EQ(model.window(b)->caption, "Editor");
    // Only two numbers have been given out so far, so 999 belongs to no window. Both lookups must
    // answer with nothing rather than fail.
    EXPECT_FALSE(model.idOf(Element{999}));
    EXPECT_FALSE(model.window(Element{999}));

    windowEvent({{"id", "{a}"}, {"caption", "Changed"}});
    EXPECT_EQ(model.element("{a}"), a);

    // A window that went takes its number with it: its element names nothing now, and a new
    // window gets a number of its own, even one the compositor gave the same id.
    feed(R"([{"event": "removed", "id": "{a}"}, {"event": "window", "window": {"id": "{d}"}}])");
    // {a} goes and {d} arrives in the same batch, the moment at which a freed number could most
    // easily be handed on.
    EXPECT_FALSE(model.window(a));
    EXPECT_FALSE(model.idOf(a));
    Element d = model.element("{d}");
    EXPECT_NE(d, a);
    EXPECT_NE(d, b);
    windowEvent({{"id", "{a}"}});
    const Element again = model.element("{a}");
    EXPECT_NE(again, a);
    EXPECT_NE(again, d);
    // The id {a} is in use again, yet the old element must not find the new window: whoever still
    // holds it means the window that went.
    EXPECT_FALSE(model.window(a));
    EXPECT_TRUE(model.window(again));
}

TEST_F(AgentModelTest, StackingOrderIsBottomToTopAndTiesKeepArrival)
{
    feed(R"([{"event": "snapshot", "windows": [{"id": "{z}", "stacking": 5}, {"id": "{y}", "stacking": 1},
             {"id": "{x}", "stacking": 1}, {"id": "{top}", "stacking": 9}]}])");
    // {z} arrives first but belongs third with its 5. {y} and {x} share a 1 and must stay in the
    // order they arrived, which is not the alphabetical one, so sorting by id would be noticed.
    std::vector<std::string> order;
    for (const AgentWindow* w : model.stackingOrder())
        order.push_back(w->id);
    EXPECT_EQ(order, (std::vector<std::string>{"{y}", "{x}", "{z}", "{top}"}));
}

// A result is matched to the command it answers by seq, so an event without a usable number cannot
// answer anything. Usable means a positive integer: of the ten events below the first five count,
// while 0, -6, 7.5, the text "8" and the missing number are skipped.
TEST_F(AgentModelTest, CommandResultsCarryTheirSequenceNumbers)
{
    feed(snapshot);
    AgentNotices n = feed(R"([{"event": "done", "seq": 1},
        {"event": "failed", "seq": 2, "error": "no such window"},
        {"event": "failed", "seq": 3},
        {"event": "frame", "seq": 4, "id": "{b}", "frame": {"x": 7, "y": 8, "width": 300, "height": 200}},
        {"event": "frame", "seq": 5, "id": "{b}", "frame": {"x": "7"}},
        {"event": "done", "seq": 0}, {"event": "done", "seq": -6}, {"event": "done", "seq": 7.5},
        {"event": "done", "seq": "8"}, {"event": "done"}])");
    // The lines below index into the results, so a wrong count has to end the test here.
    ASSERT_EQ(n.results.size(), 5u);
    EXPECT_EQ(n.results[0].seq, 1u);
    EXPECT_TRUE(n.results[0].ok);
    EXPECT_FALSE(n.results[0].frame);
    EXPECT_FALSE(n.results[1].ok);
    EXPECT_EQ(n.results[1].error, "no such window");
    EXPECT_FALSE(n.results[2].ok);
    // A failure that came without a reason still gets some text, so an empty error is never left
    // to stand for a failed command.
    EXPECT_NE(n.results[2].error, "");
    EXPECT_EQ(n.results[3].frame, (Rect{7, 8, 300, 200}));
    // The settled frame is the window's frame now.
    EXPECT_EQ(model.window("{b}")->frame, (Rect{7, 8, 300, 200}));
    // A frame result without a readable frame still answers its command, and moves nothing.
    EXPECT_EQ(n.results[4].seq, 5u);
    EXPECT_FALSE(n.results[4].frame);
    EXPECT_EQ(model.window("{b}")->frame, (Rect{7, 8, 300, 200}));
}

} // namespace
} // namespace panefit::kwin
