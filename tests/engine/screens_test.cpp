/*
 * Checks how the platform's displays become the list the engine works with. The platform measures
 * from the bottom left with y going up, the engine from the primary's top left with y going down,
 * so frames are flipped and the list is then sorted from left to right. Later tests use such lists
 * to find the display under a window, to step to a neighbour and to build a signature of what is
 * connected. FakeDisplays supplies the input, and its first entry must be the primary, whose
 * height drives the flip.
 */
#include "engine/screens.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unordered_set>

using namespace panefit;

namespace {

// The platform's display list as a test sets it: bottom-left frames, primary first.
class FakeDisplays : public Displays {
public:
    // Tests write to this directly, and the next call of screens() returns the new content.
    std::vector<PlatformScreen> list;

    std::vector<PlatformScreen> screens() override { return list; }
    // The callback is dropped, so changing the list notifies nobody; a test has to ask for the
    // screens again.
    Subscription observeChanges(std::function<void()>) override { return {}; }
};

// A display by name and bottom-left frame, with a 25-point panel at its top.
PlatformScreen display(const char* name, Rect frame, std::uint32_t id = 0)
{
    // The visible frame keeps its y because that is the bottom edge; taking 25 off the height
    // alone lowers the top.
    return {frame, {frame.x, frame.y, frame.width, frame.height - 25}, id, name};
}

std::vector<std::string> names(const std::vector<ScreenInfo>& screens)
{
    std::vector<std::string> n;
    for (const auto& s : screens)
        n.push_back(s.name);
    return n;
}

} // namespace

TEST(Screens, FlipsFromTheBottomLeftSpace)
{
    FakeDisplays displays;
    displays.list = {{{0, 0, 1512, 982}, {0, 0, 1512, 949}, 1, "Built-in"},
                     {{0, 982, 1920, 1080}, {0, 982, 1920, 1055}, 2, "Above"}};
    const auto all = screens::all(displays);
    ASSERT_EQ(all.size(), 2u);
    // The new y is the primary's height - y - height. For Above that is 982 - 982 - 1080 = -1080,
    // and 982 - 982 - 1055 = -1055 for its visible frame. The visible frame of Built-in gets 982 -
    // 0 - 949 = 33.
    const ScreenInfo above{{0, -1080, 1920, 1080}, {0, -1055, 1920, 1055}, 2, "Above"};
    const ScreenInfo builtIn{{0, 0, 1512, 982}, {0, 33, 1512, 949}, 1, "Built-in"};
    EXPECT_EQ(all[0], above);
    EXPECT_EQ(all[1], builtIn);

    // The flip is its own inverse, and both directions use the primary's height.
    const Rect window{100, 200, 800, 600};
    // 982 - 200 - 600 = 182; x and the size do not change.
    EXPECT_EQ(screens::toAX(displays, window), (Rect{100, 182, 800, 600}));
    EXPECT_EQ(screens::toCocoa(displays, screens::toAX(displays, window)), window);

    FakeDisplays none;
    EXPECT_TRUE(screens::all(none).empty());
    // Without displays the primary's height counts as 0, which gives 0 - 200 - 600 = -800.
    EXPECT_EQ(screens::toAX(none, window), (Rect{100, -800, 800, 600}));
}

TEST(Screens, OrderLeftToRightThenTopToBottom)
{
    // Left edges at most 1 apart count as one column, where the higher top comes first; wider gaps
    // go by the left edge. Frames are bottom-left here, so a larger y stands higher. In the
    // staggered column P and Down are 1.6 apart and go by their left edges, while Up lies 0.8 from
    // both and wins by its top. Mirrored displays tie on both, so the sort has to leave equal
    // entries in their order.
    const struct {
        const char* name;
        std::vector<PlatformScreen> platform;
        std::vector<std::string> expected;
    } rows[] = {
        {"secondary right of the primary",
         {display("P", {0, 0, 1440, 900}), display("R", {1440, 0, 1920, 1080})},
         {"P", "R"}},
        {"secondary left of the primary",
         {display("P", {0, 0, 1440, 900}), display("L", {-1920, 0, 1920, 1080})},
         {"L", "P"}},
        {"secondary left of and above the primary",
         {display("P", {0, 0, 1440, 900}), display("L", {-1920, 900, 1920, 1080})},
         {"L", "P"}},
        {"secondary above the primary, same left edge",
         {display("P", {0, 0, 1512, 982}), display("A", {0, 982, 1920, 1080})},
         {"A", "P"}},
        {"left edges 0.5 apart run by their tops",
         {display("P", {0, 0, 1440, 900}), display("A", {0.5, 900, 1920, 1080})},
         {"A", "P"}},
        {"left edges exactly 1 apart still run by their tops",
         {display("P", {0, 0, 1440, 900}), display("A", {1, 900, 1920, 1080})},
         {"A", "P"}},
        {"left edges 1.5 apart run by their left edges",
         {display("P", {0, 0, 1440, 900}), display("A", {1.5, 900, 1920, 1080})},
         {"P", "A"}},
        {"three in a row listed out of order",
         {display("P", {0, 0, 1920, 1080}), display("C", {3840, 0, 1920, 1080}), display("B", {1920, 0, 1920, 1080})},
         {"P", "B", "C"}},
        {"a slightly staggered column runs top to bottom",
         {display("P", {0, 0, 1440, 900}), display("Up", {0.8, 900, 1440, 900}), display("Down", {1.6, -900, 1440, 900})},
         {"Up", "P", "Down"}},
        {"mirrored displays keep the platform's order",
         {display("P", {0, 0, 1920, 1080}), display("Mirror", {0, 0, 1920, 1080}), display("Left", {-1920, 0, 1920, 1080})},
         {"Left", "P", "Mirror"}},
    };
    for (const auto& r : rows) {
        FakeDisplays displays;
        displays.list = r.platform;
        EXPECT_EQ(names(screens::all(displays)), r.expected) << r.name;
    }
}

TEST(Screens, ScreenContaining)
{
    const ScreenInfo left{{0, 0, 1440, 900}, {0, 25, 1440, 875}, 1, "Left"};
    const ScreenInfo right{{1440, -100, 1920, 1080}, {1440, -100, 1920, 1080}, 2, "Right"};
    const std::vector<ScreenInfo> all{left, right};
    // The largest overlap wins. At x 1300 the window has 140 of its 400 points on Left and 260 on
    // Right; at 1140 it is 300 against 100. At 1340 with width 200 it is 100 each, and the earlier
    // entry keeps the tie. Right ends at 1440 + 1920 = 3360, so a window starting there overlaps
    // nothing.
    const struct {
        const char* name;
        Rect window;
        std::string expected;
    } rows[] = {
        {"inside the second", {1600, 100, 400, 300}, "Right"},
        {"straddling, more on the second", {1300, 100, 400, 300}, "Right"},
        {"straddling, more on the first", {1140, 100, 400, 300}, "Left"},
        {"equal overlaps go to the earlier display", {1340, 100, 200, 300}, "Left"},
        {"entirely off-screen gets the first", {5000, 5000, 400, 300}, "Left"},
        {"only touching an edge gets the first", {3360, 0, 100, 100}, "Left"},
    };
    for (const auto& r : rows) {
        auto s = screens::screenContaining(all, r.window);
        ASSERT_TRUE(s) << r.name;
        EXPECT_EQ(s->name, r.expected) << r.name;
    }
    // The fallback to the first display needs a first display, so an empty list gives no answer.
    EXPECT_EQ(screens::screenContaining(std::vector<ScreenInfo>{}, {0, 0, 10, 10}), std::nullopt);

    FakeDisplays displays;
    displays.list = {display("P", {0, 0, 1440, 900}), display("L", {-1920, 0, 1920, 1080})};
    // This overload reads the displays itself, and the window is in top-left coordinates. L is
    // flipped to {-1920, -180, 1920, 1080}, which covers it.
    EXPECT_EQ(screens::screenContaining(displays, {-500, 0, 100, 100})->name, "L");
}

TEST(Screens, NextWrapsBothWays)
{
    const ScreenInfo a{{0, 0, 100, 100}, {0, 0, 100, 100}, 1, "A"};
    const ScreenInfo b{{100, 0, 100, 100}, {100, 0, 100, 100}, 2, "B"};
    const ScreenInfo c{{200, 0, 100, 100}, {200, 0, 100, 100}, 3, "C"};
    const std::vector<ScreenInfo> three{a, b, c};

    EXPECT_EQ(screens::next(three, a, +1), b);
    EXPECT_EQ(screens::next(three, c, +1), a);
    EXPECT_EQ(screens::next(three, a, -1), c);
    EXPECT_EQ(screens::next(three, b, -1), a);
    // Wrapping would lead back to the same display, so a single one counts as having no neighbour.
    EXPECT_EQ(screens::next(std::vector<ScreenInfo>{a}, a, +1), std::nullopt) << "one display";

    // The copy keeps the id and name of b and differs by 1 in its visible height. That is enough
    // to miss, so an entry taken before a change of the displays may no longer be found.
    ScreenInfo gone = b;
    gone.visibleFrame.height -= 1;
    EXPECT_EQ(screens::next(three, gone, +1), std::nullopt) << "not connected";
}

TEST(Screens, SignatureFollowsTheOrderAndIgnoresTheVisibleFrame)
{
    FakeDisplays displays;
    displays.list = {{{0, 0, 1470.5, 956.4}, {0, 0, 1470.5, 900}, 1, "Built-in"},
                     {{-2560, 0, 2560, 1440}, {-2560, 0, 2560, 1400}, 2, "Studio"}};
    // Sizes are rounded to whole points: 1470.5 becomes 1471 and 956.4 becomes 956. Studio leads
    // because its left edge is at -2560, though the platform lists it second.
    const std::vector<DisplayKey> expected{{"Studio", 2560, 1440}, {"Built-in", 1471, 956}};
    EXPECT_EQ(screens::signature(displays), expected);

    displays.list[1].visibleFrame = displays.list[1].frame;
    EXPECT_EQ(screens::signature(displays), expected);
}

TEST(DisplayKey, LabelAndStoredForm)
{
    const DisplayKey key{"Studio Display", 2560, 1440};
    // The two escapes are the multiplication sign in UTF-8. The literal is split after them
    // because a hex escape takes in all hex digits that follow, and 1440 would be swallowed.
    EXPECT_EQ(key.label(), "Studio Display 2560\xC3\x97" "1440");
    EXPECT_EQ(key.toJson().dump(), R"({"name":"Studio Display","width":2560,"height":1440})");
    EXPECT_EQ(DisplayKey::fromJson(nlohmann::json::parse(key.toJson().dump())), key);
    // Keys may come in any order, and an empty name or a zero or negative size is accepted.
    EXPECT_EQ(DisplayKey::fromJson(nlohmann::json::parse(R"({"height":-1,"width":0,"name":""})")),
              (DisplayKey{"", 0, -1}));

    // Sizes must be whole numbers that fit: 18446744073709551615 is 2^64 - 1, too large for a
    // signed 64-bit integer.
    const char* bad[] = {
        R"({"name":"A","width":1512})",
        R"({"name":"A","width":"1512","height":982})",
        R"({"name":"A","width":1512.5,"height":982})",
        R"({"name":"A","width":true,"height":982})",
        R"({"name":7,"width":1512,"height":982})",
        R"({"name":"A","width":1512,"height":18446744073709551615})",
        R"(["A",1512,982])",
    };
    for (const char* text : bad)
        EXPECT_EQ(DisplayKey::fromJson(nlohmann::json::parse(text)), std::nullopt) << text;
}

TEST(DisplayKey, NamesCompareByCanonicalEquivalence)
{
    const DisplayKey composed{"Caf\xC3\xA9", 1920, 1080};
    const DisplayKey decomposed{"Cafe\xCC\x81", 1920, 1080};
    EXPECT_EQ(composed, decomposed);
    // An unordered_set searches only the bucket its hash points to, so keys that compare equal
    // need equal hashes, or the lookup below would miss.
    EXPECT_EQ(std::hash<DisplayKey>{}(composed), std::hash<DisplayKey>{}(decomposed));
    EXPECT_NE(composed, (DisplayKey{"Cafe", 1920, 1080}));
    EXPECT_NE(composed, (DisplayKey{"Caf\xC3\xA9", 1920, 1081}));

    std::unordered_set<DisplayKey> set{composed};
    EXPECT_TRUE(set.contains(decomposed));
}
