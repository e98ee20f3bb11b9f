// The application picker's list for a search, its highlight and its Return rule.

#include "model/app_picker_matches.h"

#include <gmock/gmock.h>

#include <clocale>

namespace panefit::testing {
namespace {

std::vector<std::string> names(const std::vector<AppRef>& apps)
{
    std::vector<std::string> out;
    for (const AppRef& a : apps)
        out.push_back(a.name);
    return out;
}

// Both lists arrive sorted by name, as the catalog gives them.
const std::vector<AppRef> running{{"org.example.Safari", "Safari"},
                                  {"org.gnome.Terminal", "Terminal"},
                                  {"org.gnome.Terminal", "Terminal"}, // a second process
                                  {"org.example.saffron", "Zest"}};
const std::vector<AppRef> installed{{"org.example.Safe", "Safe Box"},     {"org.example.Safari", "Safari"},
                                    {"org.example.Unsafe", "Unsafe Tool"}, {"org.example.Kiosk", "Kiosk Saf"},
                                    {"org.example.Saw", "Saw"},           {"org.gnome.Terminal", "Terminal"}};

TEST(PickerMatches, FiltersAndOrdersTheCandidates)
{
    using S = std::vector<std::string>;
    const struct {
        const char* query;
        S expected;
    } cases[] = {
        // Blank: the whole pool, running first, each application once.
        {" \t ", S{"Safari", "Terminal", "Zest", "Safe Box", "Unsafe Tool", "Kiosk Saf", "Saw"}},
        {"", S{"Safari", "Terminal", "Zest", "Safe Box", "Unsafe Tool", "Kiosk Saf", "Saw"}},
        // Name prefix first (running before not), then the rest (running before not); an
        // identifier that starts with the query does not lift "Zest" into the prefix group.
        {"saf", S{"Safari", "Safe Box", "Zest", "Unsafe Tool", "Kiosk Saf"}},
        {"  SAF\t", S{"Safari", "Safe Box", "Zest", "Unsafe Tool", "Kiosk Saf"}},
        {"gnome", S{"Terminal"}},
        {"xyz", S{}},
        // Every Unicode white space around the query goes, not only blanks and tabs; inside it stays.
        {"\u00A0saf\u00A0", S{"Safari", "Safe Box", "Zest", "Unsafe Tool", "Kiosk Saf"}},
        {"\u3000\u2028saf\n\u2009", S{"Safari", "Safe Box", "Zest", "Unsafe Tool", "Kiosk Saf"}},
        {"\u00A0", S{"Safari", "Terminal", "Zest", "Safe Box", "Unsafe Tool", "Kiosk Saf", "Saw"}},
        {"safe\u00A0box", S{}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(names(pickerMatches(running, installed, c.query)), c.expected) << '"' << c.query << '"';
}

TEST(PickerMatches, LowerCasesTheSameInATurkishLocale)
{
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "tr_TR.UTF-8"); // whether or not it is installed, the result must not depend on it
    EXPECT_EQ(lowerInvariant("INKSCAPE"), "inkscape");
    EXPECT_EQ(names(pickerMatches({}, {{"org.inkscape.Inkscape", "INKSCAPE"}}, "ink")), std::vector<std::string>{"INKSCAPE"});
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(PickerMatches, HighlightAndReturn)
{
    const struct {
        int highlighted, step, count, expected;
    } moves[] = {{0, -1, 3, 0}, {2, +1, 3, 2}, {1, +1, 3, 2}, {4, 0, 0, 4}, {5, -1, 3, 2}};
    for (const auto& m : moves)
        EXPECT_EQ(movedHighlight(m.highlighted, m.step, m.count), m.expected);

    const std::vector<AppRef> matches = pickerMatches(running, installed, "saf");
    EXPECT_EQ(returnChoice(matches, 1), (AppRef{"org.example.Safe", "Safe Box"}));
    // No highlighted match: Return picks nothing, rather than emptying the pane.
    EXPECT_EQ(returnChoice({}, 0), std::nullopt);
    EXPECT_EQ(returnChoice(matches, 9), std::nullopt);
    EXPECT_EQ(returnChoice(matches, -1), std::nullopt);
}

} // namespace
} // namespace panefit::testing
