// The settings panes' raw values and the lookup of free text (link paths, remembered panes).

#include "model/settings_pane.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace panefit {
namespace {

// One lookup: a label that becomes part of the test's name, the text to look up, and the pane it
// should find, or nothing.
struct NamedCase {
    const char* name;
    std::string text;
    std::optional<SettingsPane> expected;
};

class SettingsPaneNamed : public ::testing::TestWithParam<NamedCase> {};

TEST_P(SettingsPaneNamed, FindsThePaneTheTextNames)
{
    EXPECT_EQ(settingsPane::named(GetParam().text), GetParam().expected) << GetParam().text;
}

// The rows show a lookup by letters alone, against titles and raw values, ignoring case.
// "Redoza-Red" loses its hyphen and equals the title without its space, while "12-34" has no
// letters left and finds nothing. An accented letter is a different letter, so it is neither
// dropped nor reduced to its base.
const NamedCase namedCases[] = {
    {"title", "Redoza Red", SettingsPane::tremorLog},
    {"raw value", "tremorLog", SettingsPane::tremorLog},
    {"title in capitals", "REDOZA RED", SettingsPane::tremorLog},
    {"hyphen for the space", "Redoza-Red", SettingsPane::tremorLog},
    {"raw value lower case", "tremorlog", SettingsPane::tremorLog},
    {"digit after the name", "general2", SettingsPane::general},
    {"punctuation around", "/Shortcuts/", SettingsPane::shortcuts},
    {"empty", "", std::nullopt},
    {"only digits and marks", "12-34", std::nullopt},
    {"unknown word", "advanced", std::nullopt},
    {"precomposed accent", "G\u00E9neral", std::nullopt},
    {"combining accent stays with its letter", "Ge\u0301neral", std::nullopt},
    {"combining accent on a dropped digit goes with it", "1\u0301about", SettingsPane::about},
    {"capital I with dot is not plain i", "Tremorlog\u0130", std::nullopt},
    {"invalid UTF-8 byte is dropped", "lay\xFFouts", SettingsPane::layouts},
};

// GoogleTest accepts only letters, digits and underscores in these names and needs them unique, so
// labels must still differ once other characters are replaced: "raw value" becomes "raw_value".
INSTANTIATE_TEST_SUITE_P(Texts, SettingsPaneNamed, ::testing::ValuesIn(namedCases),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

TEST(SettingsPane, RawValuesAreExactAndInRailOrder)
{
    std::vector<std::string> raw;
    // Walking allCases collects the values in rail order and checks that each one leads back to
    // its own pane.
    for (SettingsPane pane : settingsPane::allCases) {
        raw.emplace_back(settingsPane::rawValue(pane));
        EXPECT_EQ(settingsPane::fromRawValue(settingsPane::rawValue(pane)), pane);
    }
    EXPECT_EQ(raw, (std::vector<std::string>{"general", "shortcuts", "layouts", "tremorLog", "about"}));
    // Unlike named(), this lookup forgives nothing: "tremorlog" finds a pane there but none here,
    // and a capital or a leading space is enough to miss.
    EXPECT_EQ(settingsPane::fromRawValue("About"), std::nullopt);
    EXPECT_EQ(settingsPane::fromRawValue("tremorlog"), std::nullopt);
    EXPECT_EQ(settingsPane::fromRawValue(" about"), std::nullopt);
    EXPECT_EQ(settingsPane::title(SettingsPane::tremorLog), "Redoza Red");
}

} // namespace
} // namespace panefit
