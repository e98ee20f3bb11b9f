/*
 * Checks how Settings are read from and written to JSON. Reading is lenient: a bad value falls
 * back to its default or is skipped, and is counted as a problem, and only a document that is not
 * an object fails. Most of the shortcut cases turn on knownPlacements, the list of placements a
 * document knew when it was written, because a placement missing from it may be given a key from a
 * preset. The tests read through readDocument, which returns the settings together with the
 * problem count, and compare whole Settings objects, so an unexpected change in another field
 * shows up too.
 */
#include "core/settings.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace panefit {
namespace {

using nlohmann::json;

// The documents below write this value as the number 786432.
const std::uint64_t ctrlOpt = KeyCombo::control | KeyCombo::option;

struct Read {
    std::optional<Settings> settings;
    int problems = 0;
};

// The text must be valid JSON, or parse throws before Settings sees it. The decoder holds a
// pointer to problems, so the count is copied out after the read.
Read readDocument(const std::string& text)
{
    DecodeProblems problems;
    Read r;
    r.settings = Settings::fromJson(json::parse(text), Decoder{&problems});
    r.problems = problems.count;
    return r;
}

// Put into a document as its knownPlacements, this marks no placement as new, so no preset keys
// are added and a row sees just the shortcuts it lists.
std::string allKnown()
{
    return json(Settings::allPlacementRawValues()).dump();
}

// The map is taken by value, so the caller's preset keeps its entry.
ShortcutMap without(ShortcutMap map, Placement p)
{
    map.erase(p);
    return map;
}

// Three ways to the same settings must agree: the default constructor, make with the default
// values, and an empty document, which counts no problems.
TEST(Settings, DefaultsAndCreationFromNineValuesAgree)
{
    Settings defaults;
    EXPECT_EQ(defaults.shortcuts, shortcutPreset::map(ShortcutPreset::sizeUp));
    EXPECT_EQ(defaults.knownPlacements.size(), placement::allCases().size());
    EXPECT_EQ(defaults.knownPlacements.back(), "original");

    Settings made = Settings::make(shortcutPreset::map(ShortcutPreset::sizeUp), 0, true, 60, false, true, true,
                                   "SizeUp", false);
    EXPECT_EQ(made, defaults);
    // The original placement comes last in the list, so leaving off the last name gives the
    // placements known before it was added.
    std::vector<std::string> beforeOriginal(defaults.knownPlacements.begin(), defaults.knownPlacements.end() - 1);
    EXPECT_EQ(Settings::placementsBeforeOriginal(), beforeOriginal);

    Read empty = readDocument("{}");
    ASSERT_TRUE(empty.settings);
    EXPECT_EQ(*empty.settings, defaults);
    EXPECT_EQ(empty.problems, 0);
}

// Null counts as absent and is no problem, while a value of the wrong type counts as one and
// leaves the other keys readable. The shortcut array alternates names and combinations: with
// wobble unknown and rightHalf left without a partner, two problems are counted and leftHalf is
// kept. A name that appears twice takes the later combination without a problem.
TEST(Settings, LenientReadingRepairsAndCountsEachBadValue)
{
    struct Row {
        const char* name;
        std::string document;
        std::function<void(Settings&)> expect; // applied to the defaults
        int problems;
    };
    const Row rows[] = {
        {"gap as text", R"({"gap": "5"})", [](Settings&) {}, 1},
        {"gap null", R"({"gap": null})", [](Settings&) {}, 0},
        {"size step as number", R"({"sizeStep": 40})", [](Settings& s) { s.sizeStep = 40; }, 0},
        {"switch as number", R"({"cycling": 0, "showInDock": false})", [](Settings& s) { s.showInDock = false; }, 1},
        {"unknown appearance", R"({"appearance": "sepia"})", [](Settings&) {}, 1},
        {"dark appearance", R"({"appearance": "dark"})", [](Settings& s) { s.appearance = Appearance::dark; }, 0},
        {"any preset text kept", R"({"preset": "Custom"})", [](Settings& s) { s.preset = "Custom"; }, 0},
        {"preset not text", R"({"preset": 3})", [](Settings&) {}, 1},
        {"unknown keys ignored", R"({"future": [1, 2]})", [](Settings&) {}, 0},
        {"shortcuts a number", R"({"shortcuts": 5})", [](Settings&) {}, 1},
        {"unknown names in known placements",
         R"({"knownPlacements": ["leftHalf", "wobble"], "shortcuts": []})",
         // Everything except leftHalf is new: each gets its sizeUp key.
         [](Settings& s) { s.shortcuts = without(shortcutPreset::map(ShortcutPreset::sizeUp), Placement::leftHalf); },
         0},
        {"known placements not a list of texts", R"({"knownPlacements": [1]})", [](Settings&) {}, 1},
        {"bad pairs in the shortcut array",
         R"({"knownPlacements": )" + allKnown() + R"(, "shortcuts": ["leftHalf", {"keyCode": 123, "modifiers": 786432},
             "wobble", {"keyCode": 1, "modifiers": 0}, "rightHalf"]})",
         [](Settings& s) { s.shortcuts = {{Placement::leftHalf, KeyCombo::raw(123, ctrlOpt)}}; }, 2},
        {"unreadable combination and a name that is not text",
         R"({"knownPlacements": )" + allKnown() + R"(, "shortcuts": ["leftHalf", {"keyCode": "x"},
             7, {"keyCode": 1, "modifiers": 0}, "topHalf", {"keyCode": 126, "modifiers": 786432}]})",
         [](Settings& s) { s.shortcuts = {{Placement::topHalf, KeyCombo::raw(126, ctrlOpt)}}; }, 2},
        {"later pair for a placement wins",
         R"({"knownPlacements": )" + allKnown() + R"(, "shortcuts": ["leftHalf", {"keyCode": 1, "modifiers": 0},
             "leftHalf", {"keyCode": 2, "modifiers": 0}]})",
         [](Settings& s) { s.shortcuts = {{Placement::leftHalf, KeyCombo::raw(2, 0)}}; }, 0},
        {"shortcuts as an object",
         R"({"knownPlacements": )" + allKnown()
             + R"(, "shortcuts": {"leftHalf": {"keyCode": 123, "modifiers": 786432}, "rightHalf": 5}})",
         [](Settings& s) { s.shortcuts = {{Placement::leftHalf, KeyCombo::raw(123, ctrlOpt)}}; }, 1},
        {"empty shortcut array, every placement known", R"({"knownPlacements": )" + allKnown() + R"(, "shortcuts": []})",
         [](Settings& s) { s.shortcuts = {}; }, 0},
        {"empty shortcut array in an old document", R"({"shortcuts": []})",
         [](Settings& s) {
             // A document without knownPlacements counts as knowing every placement except
             // original. So the empty list is taken as the user's choice for the others, and only
             // original gets its key.
             s.shortcuts = {{Placement::original, shortcutPreset::map(ShortcutPreset::sizeUp).at(Placement::original)}};
         },
         0},
        {"custom shortcuts null", R"({"customShortcuts": null})", [](Settings&) {}, 0},
        {"custom shortcuts as an object",
         R"({"customShortcuts": {"center": {"keyCode": 8, "modifiers": 786432}, "nowhere": {"keyCode": 8, "modifiers": 0}}})",
         [](Settings& s) { s.customShortcuts = ShortcutMap{{Placement::center, KeyCombo::raw(8, ctrlOpt)}}; }, 1},
        {"custom shortcuts text", R"({"customShortcuts": "mine"})", [](Settings&) {}, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Read r = readDocument(row.document);
        ASSERT_TRUE(r.settings);
        // Starting from the defaults also requires the full list of known placements after each
        // read, whatever list the document held.
        Settings expected;
        row.expect(expected);
        EXPECT_EQ(*r.settings, expected);
        EXPECT_EQ(r.problems, row.problems);
    }
}

// Falling back to defaults here would hide that the document holds no settings at all, so the
// result is empty instead.
TEST(Settings, ATopLevelThatIsNotAnObjectFailsTheRead)
{
    for (const char* text : {"[]", "\"settings\"", "3", "null"}) {
        DecodeProblems problems;
        EXPECT_EQ(Settings::fromJson(json::parse(text), Decoder{&problems}), std::nullopt) << text;
    }
}

TEST(Settings, PlacementsNewToADocumentGetTheFollowedPresetsKeyUnlessTaken)
{
    // The same key with and without command: the rectangle preset gives original the first of
    // these, and sizeUp the second.
    const KeyCombo ctrlOptO = KeyCombo::raw(31, ctrlOpt);
    const KeyCombo ctrlOptCmdO = KeyCombo::raw(31, ctrlOpt | KeyCombo::command);
    // These match no preset, so the preset's name has to decide which key is added.
    ShortcutMap own{{Placement::leftHalf, KeyCombo::raw(0, KeyCombo::command)}};
    ShortcutMap ownUsingCtrlOptO{{Placement::leftHalf, ctrlOptO}};

    struct Row {
        const char* name;
        ShortcutMap stored;
        std::string preset;
        std::optional<KeyCombo> original; // what `original` ends up with
    };
    // Stored shortcuts that match a preset decide first: with rectangle keys, original gets the
    // rectangle key although the name says SizeUp. Otherwise the name decides, in its exact case,
    // and any other text follows SizeUp. A key already in use is not given out twice, so original
    // then stays without one.
    const Row rows[] = {
        {"sizeUp keys before original", without(shortcutPreset::map(ShortcutPreset::sizeUp), Placement::original),
         "SizeUp", ctrlOptCmdO},
        {"rectangle keys before original, preset still SizeUp",
         without(shortcutPreset::map(ShortcutPreset::rectangle), Placement::original), "SizeUp", ctrlOptO},
        {"own keys, Rectangle chosen", own, "Rectangle", ctrlOptO},
        {"own keys, Rectangle chosen, its key taken", ownUsingCtrlOptO, "Rectangle", std::nullopt},
        {"own keys, Custom follows SizeUp", own, "Custom", ctrlOptCmdO},
        {"own keys, preset in the wrong case follows SizeUp", own, "rectangle", ctrlOptCmdO},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // There is no knownPlacements here, which makes original the one placement new to the
        // document.
        json doc = {{"shortcuts", shortcutsToJson(row.stored)}, {"preset", row.preset}};
        Read r = readDocument(doc.dump());
        ASSERT_TRUE(r.settings);
        EXPECT_EQ(r.problems, 0);
        ShortcutMap expected = row.stored;
        if (row.original)
            expected[Placement::original] = *row.original;
        EXPECT_EQ(r.settings->shortcuts, expected);
        EXPECT_EQ(r.settings->preset, row.preset);
        EXPECT_EQ(r.settings->knownPlacements, Settings::allPlacementRawValues());
    }

    // A document that knows every placement keeps a removed shortcut removed.
    json known = {{"shortcuts", shortcutsToJson(own)}, {"knownPlacements", Settings::allPlacementRawValues()}};
    Read r = readDocument(known.dump());
    ASSERT_TRUE(r.settings);
    EXPECT_EQ(r.settings->shortcuts, own);
}

// Each of the nine values differs from the default, so a field lost in writing or reading could
// not come back equal by chance.
TEST(Settings, WrittenFormReadsBackEqual)
{
    Settings s = Settings::make(shortcutPreset::map(ShortcutPreset::rectangle), 8.5, false, 42, true, false, false,
                                "Rectangle", true);
    s.appearance = Appearance::light;
    s.customShortcuts = ShortcutMap{{Placement::center, KeyCombo::raw(8, KeyCombo::command)}};
    json written = s.toJson();
    EXPECT_TRUE(written["shortcuts"].is_array());
    EXPECT_EQ(written["appearance"], "light");

    Read r = readDocument(written.dump());
    ASSERT_TRUE(r.settings);
    EXPECT_EQ(*r.settings, s);
    EXPECT_EQ(r.problems, 0);

    // Settings without custom shortcuts leave the key out altogether and do not write an empty
    // value.
    EXPECT_FALSE(Settings{}.toJson().contains("customShortcuts"));
}

// The json library writes such numbers as null, which reads back as the default with no problem
// counted. The value would be lost silently, so it has to be caught before writing.
TEST(Settings, NumbersThatAreNotFiniteCannotBeWritten)
{
    Settings s;
    EXPECT_EQ(s.encodingProblem(), std::nullopt);
    s.gap = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(s.encodingProblem());
    // Gap is made finite again so that sizeStep alone can cause the next problem.
    s.gap = 0;
    s.sizeStep = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(s.encodingProblem());
}

// Every raw value must lead back to its own case, and the match is exact, so Dark with a capital
// is unknown.
TEST(Appearance, RawValuesAndTitles)
{
    EXPECT_EQ(appearance::title(Appearance::matchMac), "Match System");
    for (Appearance a : appearance::allCases())
        EXPECT_EQ(appearance::fromRawValue(appearance::rawValue(a)), a);
    EXPECT_EQ(appearance::fromRawValue("Dark"), std::nullopt);
}

} // namespace
} // namespace panefit
