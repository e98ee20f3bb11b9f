/*
 * Checks saved window layouts: the questions asked of one in memory, and the JSON form that
 * encodeLayouts() writes and decodeLayouts() reads. Reading is forgiving: once the text parses as
 * an array, damaged parts are replaced or skipped, and each is counted in problems. Fallbacks for
 * created and for ids come from the caller, so the tests pass a fixed time and a counting id
 * source and can predict the repaired values. Writing is stricter, and one rectangle that JSON
 * cannot express fails the whole document.
 */
#include "engine/window_layout.h"

#include "engine/iso_date.h"
#include "engine/counting_uuids.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace panefit;
using panefit::testing::countingUuids;
using panefit::testing::uuid;
using nlohmann::json;

namespace {

const WallTime readingTime{std::chrono::seconds{1772355600}}; // 2026-03-01T09:00:00Z

DisplayKey key(const std::string& name, std::int64_t w = 1920, std::int64_t h = 1080) { return {name, w, h}; }

// Holds two contrasting panes: full sets each optional field, while bare has only an id and
// otherwise keeps its defaults. Tests that alter a copy rely on this order.
WindowLayout sampleLayout()
{
    WindowLayout l;
    l.id = *Uuid::parse("0A1B2C3D-4E5F-4061-8A7B-8C9DAEBFC0D1");
    l.name = "Work";
    l.displays = {key("Built-in", 1512, 982), key("DELL U2720Q", 2560, 1440)};
    l.applyOnConnect = true;
    // 0x180000 is 1572864, the number that appears under modifiers in the stored form.
    l.shortcut = KeyCombo::raw(123, 0x180000);
    l.created = readingTime - std::chrono::hours(24);
    Pane full;
    full.id = *Uuid::parse("11111111-2222-4333-8444-555555555555");
    full.display = 1;
    full.rect = {0.25, 0, 0.5, 0.615};
    full.app = AppRef{"org.gnome.Terminal", "Terminal"};
    full.titleContains = "build";
    full.launch = false;
    full.stack = 2;
    Pane bare;
    bare.id = *Uuid::parse("AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE");
    l.panes = {full, bare};
    return l;
}

} // namespace

// ---- Questions ----

TEST(WindowLayout, PanesOnKeepLayoutOrderAndSummaryJoinsNames)
{
    WindowLayout l = sampleLayout();
    Pane second = l.panes[0];
    // The copy needs its own id, or the order check below could not tell it from the pane it was
    // copied from.
    second.id = uuid(1, 1);
    l.panes.push_back(second);
    auto onOne = l.panesOn(1);
    ASSERT_EQ(onOne.size(), 2u);
    EXPECT_EQ(onOne[0].id, l.panes[0].id);
    EXPECT_EQ(onOne[1].id, second.id);
    EXPECT_TRUE(l.panesOn(5).empty());

    EXPECT_EQ(l.displaySummary(), "Built-in + DELL U2720Q");
    EXPECT_EQ(WindowLayout{}.displaySummary(), "");
}

TEST(WindowLayout, MatchesComparesSetsAndCounts)
{
    const DisplayKey a = key("A"), b = key("B");
    struct Row {
        const char* name;
        std::vector<DisplayKey> displays;
        std::vector<DisplayKey> keys;
        bool matches;
    };
    // A match needs the same number of displays and the same set of distinct keys. How often a key
    // occurs is not compared: {a, a, b} and {a, b, b} both have three entries and the set A, B, so
    // they match, while {a, a} and {a, b} differ in their sets.
    const Row rows[] = {
        {"order does not matter", {a, b}, {b, a}, true},
        {"identical displays", {a, a}, {a, a}, true},
        {"one display fewer", {a}, {a, a}, false},
        {"same count, other set", {a, a}, {a, b}, false},
        {"duplicates only through set and count", {a, a, b}, {a, b, b}, true},
        {"same name, other size", {a}, {key("A", 1920, 1200)}, false},
        {"name in another normal form", {key("Caf\u00e9")}, {key("Cafe\u0301")}, true},
        {"both empty", {}, {}, true},
    };
    for (const Row& row : rows) {
        WindowLayout l;
        l.displays = row.displays;
        EXPECT_EQ(l.matches(row.keys), row.matches) << row.name;
    }
}

TEST(WindowLayout, UnitRectClipsToTheVisibleFrameAndRoundsToThousandths)
{
    const Rect visible{0, 25, 1600, 975};
    struct Row {
        const char* name;
        Rect frame;
        Rect visible;
        UnitRect expected;
    };
    // The frame is clipped first and then divided by the visible size. In the first row x is 100 /
    // 1600 = 0.0625, which rounds to 0.063, and y is (50 - 25) / 975 = 0.0256, which gives 0.026.
    // In the second the part left of the display is cut off, and 800 / 1600 = 0.5 remains. Where
    // no share can be worked out, the result is the full rectangle. A frame that starts exactly at
    // the right edge, 1600, still counts as touching and keeps a width of 0.
    const Row rows[] = {
        {"inside, halves of a thousandth round up", {100, 50, 800, 600}, visible, {0.063, 0.026, 0.5, 0.615}},
        {"clipped on the left", {-200, 25, 1000, 500}, visible, {0, 0, 0.5, 0.513}},
        {"wholly outside", {2000, 25, 300, 300}, visible, {0, 0, 1, 1}},
        {"touching edge gives a sliver of no width", {1600, 25, 300, 300}, visible, {1, 0, 0, 0.308}},
        {"empty visible frame", {100, 50, 800, 600}, {0, 0, 0, 975}, {0, 0, 1, 1}},
        {"non-finite frame", {std::nan(""), 50, 800, 600}, visible, {0, 0, 1, 1}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(WindowLayout::unitRect(row.frame, row.visible), row.expected) << row.name;
}

// ---- Stored form ----

TEST(WindowLayoutStoredForm, WritesEveryKeyAsStoredAndLeavesOutEmptyOptionals)
{
    // Comparing parsed values keeps key order and spacing out of this test. The second pane shows
    // which keys are left out when empty, namely app, titleContains and stack, and that display,
    // launch and rect are written even at their defaults.
    const json expected = json::parse(R"({
        "applyOnConnect": true,
        "created": "2026-02-28T09:00:00Z",
        "displays": [{"name": "Built-in", "width": 1512, "height": 982},
                     {"name": "DELL U2720Q", "width": 2560, "height": 1440}],
        "id": "0A1B2C3D-4E5F-4061-8A7B-8C9DAEBFC0D1",
        "name": "Work",
        "panes": [
            {"app": {"bundleID": "org.gnome.Terminal", "name": "Terminal"}, "display": 1,
             "id": "11111111-2222-4333-8444-555555555555", "launch": false,
             "rect": {"x": 0.25, "y": 0.0, "w": 0.5, "h": 0.615}, "stack": 2, "titleContains": "build"},
            {"display": 0, "id": "AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE", "launch": true,
             "rect": {"x": 0.0, "y": 0.0, "w": 1.0, "h": 1.0}}
        ],
        "shortcut": {"keyCode": 123, "modifiers": 1572864}
    })");
    EXPECT_EQ(sampleLayout().toJson(), expected);

    WindowLayout noShortcut = sampleLayout();
    noShortcut.shortcut.reset();
    EXPECT_FALSE(noShortcut.toJson().contains("shortcut"));
}

TEST(WindowLayoutStoredForm, DocumentIsPrettyPrintedWithSortedKeysAndRoundTrips)
{
    WindowLayout original = sampleLayout();
    original.created += std::chrono::milliseconds(750); // stored to whole seconds
    WindowLayout other;
    other.id = uuid(9, 9);
    other.name = "Empty";
    other.created = readingTime;

    EncodedDocument encoded = encodeLayouts({original, other});
    ASSERT_TRUE(encoded.ok()) << encoded.error;
    // The 28 characters are 2 for the bracket line, 4 for the brace line, 4 spaces, 16 for the
    // quoted key and 2 for the colon and space.
    EXPECT_EQ(encoded.text.substr(0, 28), "[\n  {\n    \"applyOnConnect\": ");
    EXPECT_LT(encoded.text.find("\"applyOnConnect\""), encoded.text.find("\"created\""));
    // The name is searched together with its value because the displays, which come earlier in the
    // text, have name keys as well.
    EXPECT_LT(encoded.text.find("\"name\": \"Work\""), encoded.text.find("\"panes\""));
    EXPECT_NE(encoded.text.find("\"id\": \"0A1B2C3D-4E5F-4061-8A7B-8C9DAEBFC0D1\""), std::string::npos);

    // A reading time one hour off and an unrelated id source make fallbacks visible: if a date or
    // id were filled in instead of read, the comparison at the end would fail.
    auto decoded = decodeLayouts(encoded.text, readingTime + std::chrono::hours(1), countingUuids(7));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->problems, 0);
    WindowLayout wholeSeconds = original;
    // The 750 milliseconds are cut off and not rounded up, so the time read back is that of the
    // untouched sample.
    wholeSeconds.created = sampleLayout().created;
    EXPECT_EQ(decoded->layouts, (std::vector<WindowLayout>{wholeSeconds, other}));
}

TEST(WindowLayoutStoredForm, EncoderRefusesNumbersJsonCannotHold)
{
    // nlohmann::json writes NaN and infinity as null, and a pane whose rectangle contains a null
    // is dropped on reading, so writing such a value would lose the pane. The intact first layout
    // is held back too: on an error text stays empty, and a caller must check ok() before storing
    // it.
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        WindowLayout l = sampleLayout();
        l.panes[1].rect.h = bad;
        EncodedDocument encoded = encodeLayouts({sampleLayout(), l});
        EXPECT_FALSE(encoded.ok());
        EXPECT_TRUE(encoded.text.empty());
        EXPECT_EQ(encoded.error, "The layout “Work” has a pane whose position or size is not a number.");
    }
}

TEST(WindowLayoutStoredForm, TextFromOtherProgramsIsWrittenWithoutFailing)
{
    WindowLayout l = sampleLayout();
    l.panes[0].titleContains = std::string("caf\xC3", 4); // cut in the middle of a character
    // By default dump() in nlohmann::json throws on invalid UTF-8, so the title has to be mended
    // before it gets there. The lone 0xC3 turns into U+FFFD, whose bytes are EF BF BD.
    EncodedDocument encoded = encodeLayouts({l});
    ASSERT_TRUE(encoded.ok());
    EXPECT_NE(encoded.text.find("caf\xEF\xBF\xBD"), std::string::npos);
}

// Each row is one damaged document (with a layout or pane wrapped around the damage where it
// needs one), the problems its reading counts, and what must be true of the repaired value.
TEST(WindowLayoutStoredForm, DamagedDocumentsAreRepairedAndCounted)
{
    using Layouts = std::vector<WindowLayout>;
    const std::string okPane = R"({"id": "11111111-2222-4333-8444-555555555555", "display": 1,
                                   "rect": {"x": 0, "y": 0, "w": 0.5, "h": 1}})";
    auto withPanes = [](const std::string& panes) { return R"([{"name": "W", "panes": )" + panes + "}]"; };
    // The source countingUuids(3) hands out uuid(3, 1) and then uuid(3, 2). A layout without a
    // usable id draws before its panes do, so a pane in need of one gets the second. An id that
    // was read takes nothing from the source.
    const Uuid firstFresh = uuid(3, 1);
    const Uuid secondFresh = uuid(3, 2);
    // A layout of which at most the name could be read: it gets the first fresh id and the reading
    // time, and everything else is empty or off.
    auto isDefault = [&](const WindowLayout& l, const std::string& name) {
        return l.name == name && l.id == firstFresh && l.displays.empty() && l.panes.empty() && !l.applyOnConnect
            && !l.shortcut && l.created == readingTime;
    };

    struct Row {
        const char* name;
        std::string input;
        int problems;
        std::function<bool(const Layouts&)> check;
    };
    // A null key counts as absent and costs nothing, while an unusable value costs one problem.
    // What follows depends on the level: a layout stays and takes the default for that field, but
    // a pane or display key with one bad field is dropped whole. The row with seven layout keys of
    // the wrong type therefore gives 7 problems and one default layout. A null standing directly
    // in the top-level array is not an absent key, so it is skipped and counted.
    const Row rows[] = {
        {"only a name", R"([{"name": "Work"}])", 0,
         [&](const Layouts& ls) { return ls.size() == 1 && isDefault(ls[0], "Work"); }},
        {"name is a number", R"([{"name": 42}])", 1,
         [&](const Layouts& ls) { return ls.size() == 1 && isDefault(ls[0], "Layout"); }},
        {"name is null", R"([{"name": null}])", 0,
         [&](const Layouts& ls) { return ls.size() == 1 && isDefault(ls[0], "Layout"); }},
        {"every layout key null", R"([{"applyOnConnect": null, "created": null, "displays": null, "id": null,
                                        "name": null, "panes": null, "shortcut": null}])",
         0, [&](const Layouts& ls) { return ls.size() == 1 && isDefault(ls[0], "Layout"); }},
        {"every layout key of the wrong type",
         R"([{"applyOnConnect": "yes", "created": 5, "displays": 7, "id": "nope", "name": [],
              "panes": "x", "shortcut": "cmd"}])",
         7, [&](const Layouts& ls) { return ls.size() == 1 && isDefault(ls[0], "Layout"); }},
        {"created not a date", R"([{"created": "yesterday"}])", 1,
         [&](const Layouts& ls) { return ls[0].created == readingTime; }},
        {"created with an offset", R"([{"created": "2026-03-01T10:30:00+01:30"}])", 0,
         [&](const Layouts& ls) { return ls[0].created == readingTime; }},
        {"ids in lower case", R"([{"id": "0a1b2c3d-4e5f-4061-8a7b-8c9daebfc0d1"}])", 0,
         [&](const Layouts& ls) { return ls[0].id == Uuid::parse("0A1B2C3D-4E5F-4061-8A7B-8C9DAEBFC0D1"); }},
        {"shortcut out of range", R"([{"shortcut": {"keyCode": 65536, "modifiers": 0}}])", 1,
         [&](const Layouts& ls) { return !ls[0].shortcut; }},
        {"unreadable display keys skipped",
         R"([{"displays": [{"name": "A", "width": 1, "height": 2}, {"name": "B", "width": 1}, 3]}])", 2,
         [&](const Layouts& ls) { return ls[0].displays == std::vector<DisplayKey>{{"A", 1, 2}}; }},
        {"one good pane, one with a string display", withPanes("[" + okPane + R"(, {"display": "1"}])"), 1,
         [&](const Layouts& ls) { return ls[0].panes.size() == 1 && ls[0].panes[0].display == 1; }},
        {"panes an object", withPanes("{}"), 1, [&](const Layouts& ls) { return ls[0].panes.empty(); }},
        {"pane not an object", withPanes("[3, " + okPane + "]"), 1,
         [&](const Layouts& ls) { return ls[0].panes.size() == 1; }},
        {"application without a name", withPanes(R"([{"app": {"bundleID": "org.gnome.Terminal"}}])"), 1,
         [&](const Layouts& ls) { return ls[0].panes.empty(); }},
        {"application with a number", withPanes(R"([{"app": {"bundleID": 1, "name": "T"}}, {}])"), 1,
         [&](const Layouts& ls) { return ls[0].panes.size() == 1; }},
        {"rectangle missing a key", withPanes(R"([{"rect": {"x": 0, "y": 0, "w": 1}}])"), 1,
         [&](const Layouts& ls) { return ls[0].panes.empty(); }},
        {"rectangle with a null", withPanes(R"([{"rect": {"x": 0, "y": null, "w": 1, "h": 1}}])"), 1,
         [&](const Layouts& ls) { return ls[0].panes.empty(); }},
        {"integers written with a fraction of zero",
         R"([{"displays": [{"name": "A", "width": 1512.0, "height": 9.82e2}],
              "shortcut": {"keyCode": 2.0, "modifiers": 262144.0},
              "panes": [{"display": 1.0, "stack": -0.0}]}])",
         0,
         [&](const Layouts& ls) {
             // A number counts as whole when its fraction is zero, however it is written: 9.82e2
             // reads as 982 and -0.0 as 0. The rows that follow show the limits: 1512.5 has a
             // fraction, 1e19 exceeds a signed 64-bit integer, and 2147483648 is one more than a
             // signed 32-bit integer can hold.
             return ls[0].displays == std::vector<DisplayKey>{{"A", 1512, 982}}
                 && ls[0].shortcut == KeyCombo(2, KeyCombo::control) && ls[0].panes.size() == 1
                 && ls[0].panes[0].display == 1 && ls[0].panes[0].stack == 0;
         }},
        {"display key sizes that are no whole number or out of range",
         R"([{"displays": [{"name": "A", "width": 1512.5, "height": 2}, {"name": "B", "width": 1, "height": true},
                           {"name": "C", "width": 1e19, "height": 2}]}])",
         3, [&](const Layouts& ls) { return ls[0].displays.empty(); }},
        {"display out of range", withPanes(R"([{"display": 2147483648.0}])"), 1,
         [&](const Layouts& ls) { return ls[0].panes.empty(); }},
        {"display a fraction", withPanes(R"([{"display": 1.5}])"), 1,
         [&](const Layouts& ls) { return ls[0].panes.empty(); }},
        {"stack a boolean", withPanes(R"([{"stack": true}])"), 1,
         [&](const Layouts& ls) { return ls[0].panes.empty(); }},
        {"pane id not a UUID", withPanes(R"([{"id": "pane-1"}])"), 1,
         [&](const Layouts& ls) { return ls[0].panes.empty(); }},
        {"empty pane object", withPanes("[{}]"), 0,
         [&](const Layouts& ls) {
             // Calling at() throws if the pane was dropped, which fails the test instead of
             // reading past the end of the vector.
             const Pane& p = ls[0].panes.at(0);
             return p.id == secondFresh && p.display == 0 && p.rect == UnitRect{0, 0, 1, 1} && !p.app
                 && !p.titleContains && p.launch && !p.stack;
         }},
        {"every pane key null",
         withPanes(R"([{"app": null, "display": null, "id": null, "launch": null, "rect": null, "stack": null,
                        "titleContains": null}])"),
         0, [&](const Layouts& ls) { return ls[0].panes.at(0).rect == UnitRect{0, 0, 1, 1} && ls[0].panes[0].launch; }},
        {"unknown keys at every level",
         R"([{"name": "W", "colour": "red", "panes": [{"note": 1, "app": {"bundleID": "a", "name": "b", "x": 1},
              "rect": {"x": 0, "y": 0, "w": 1, "h": 1, "z": 2}}]}])",
         0, [&](const Layouts& ls) { return ls[0].panes.at(0).app == AppRef{"a", "b"}; }},
        {"top-level elements that are not objects", R"([1, "x", null, {"name": "A"}])", 3,
         [&](const Layouts& ls) { return ls.size() == 1 && ls[0].name == "A"; }},
        {"a pane copied by hand gets a fresh id", withPanes("[" + okPane + ", " + okPane + "]"), 1,
         [&](const Layouts& ls) {
             // The first pane keeps the shared id, and the second is given a new one at the cost
             // of one problem. A duplicate id does not drop the pane, unlike an id that cannot be
             // read.
             return ls[0].panes.size() == 2 && ls[0].panes[0].id == Uuid::parse("11111111-2222-4333-8444-555555555555")
                 && ls[0].panes[1].id == secondFresh;
         }},
        {"a layout copied by hand gets a fresh id",
         R"([{"id": "0A1B2C3D-4E5F-4061-8A7B-8C9DAEBFC0D1", "name": "A"},
             {"id": "0a1b2c3d-4e5f-4061-8a7b-8c9daebfc0d1", "name": "B"}])",
         1,
         [&](const Layouts& ls) {
             // The two ids differ only in letter case, so they are the same id. The first layout
             // brought its own, which leaves the source unused and gives the second layout the
             // first fresh id.
             return ls.size() == 2 && ls[0].id == Uuid::parse("0A1B2C3D-4E5F-4061-8A7B-8C9DAEBFC0D1")
                 && ls[1].id == firstFresh && ls[1].name == "B";
         }},
    };
    for (const Row& row : rows) {
        // Each row gets a new id source, so the count starts again at uuid(3, 1) and the expected
        // ids do not depend on earlier rows.
        auto decoded = decodeLayouts(row.input, readingTime, countingUuids(3));
        ASSERT_TRUE(decoded) << row.name;
        EXPECT_EQ(decoded->problems, row.problems) << row.name;
        EXPECT_TRUE(row.check(decoded->layouts)) << row.name;
    }
}

TEST(WindowLayoutStoredForm, ADocumentThatIsNoArrayIsUnreadableAsAWhole)
{
    // No repair is tried when the text does not parse or its top level is no array. One number too
    // large for a double, as in [1e999], already makes the parser reject the whole text, and a
    // string that contains brackets is still a string.
    for (const char* bad : {R"({"name": "A"})", "", "not json", "[{\"name\": \"A\"}", "[1e999]", "\"[]\""})
        EXPECT_FALSE(decodeLayouts(bad, readingTime)) << bad;
    // An empty array is a readable document without layouts, whereas the empty text above is
    // unreadable, so a caller can tell the two apart.
    auto empty = decodeLayouts("[]", readingTime);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->layouts.empty());
    EXPECT_EQ(empty->problems, 0);
}
