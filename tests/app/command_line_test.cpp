// Reading options from the arguments: whole arguments only, the first occurrence, the value
// taken as it stands, and the one integer rule.

#include "app/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace panefit {
namespace {

// Takes the arguments without a program path, unlike the argc and argv constructor tested below,
// which drops the first one.
CommandLine args(std::vector<std::string> arguments) { return CommandLine(std::move(arguments)); }

TEST(CommandLine, ValuedOptions)
{
    const std::optional<std::string> absent;
    // The value is whatever follows the first argument equal to the option. In {"--style",
    // "--pane", "--pane", "about"} that is the "--pane" at index 1, so the value is the second
    // "--pane" and not "about". An empty value is present, which is different from absent.
    struct Row {
        const char* name;
        std::vector<std::string> arguments;
        const char* option;
        std::optional<std::string> expected;
    } rows[] = {
        {"value after the option", {"--pane", "about"}, "--pane", "about"},
        {"first occurrence wins", {"--pane", "about", "--pane", "general"}, "--pane", "about"},
        {"later occurrence as last argument", {"--pane", "about", "--pane"}, "--pane", "about"},
        {"option as last argument", {"--capture", "--select-pane"}, "--select-pane", absent},
        {"no equals form", {"--pane=about"}, "--pane", absent},
        {"case matters", {"--Pane", "about"}, "--pane", absent},
        {"no short form", {"-pane", "about"}, "--pane", absent},
        {"value that looks like an option", {"--pane", "--capture"}, "--pane", "--capture"},
        {"value that is Qt's own option", {"--pane", "--reverse", "--style", "fusion"}, "--pane", "--reverse"},
        {"Qt's option before ours", {"--style", "--pane", "--pane", "about"}, "--pane", "--pane"},
        {"empty value", {"--layout", ""}, "--layout", ""},
        {"value kept as it stands", {"--layout", " Work  Desk "}, "--layout", " Work  Desk "},
        {"option only as a value", {"--layout", "--pane"}, "--pane", absent},
    };
    for (const Row& row : rows)
        EXPECT_EQ(args(row.arguments).value(row.option), row.expected) << row.name;
}

TEST(CommandLine, Flags)
{
    // Flags are compared as whole arguments wherever they stand, so a longer name, an equals form
    // or another case does not match.
    EXPECT_TRUE(args({"--pane", "--capture"}).has("--capture")); // a value is still an argument
    EXPECT_TRUE(args({"x", "--show-tour", "y"}).has("--show-tour"));
    EXPECT_FALSE(args({"--capture=1"}).has("--capture"));
    EXPECT_FALSE(args({"--CAPTURE"}).has("--capture"));
    EXPECT_FALSE(args({"--capture-all"}).has("--capture"));
    EXPECT_FALSE(CommandLine().has("--capture"));
}

TEST(CommandLine, ArgvCopyKeepsEveryArgumentButTheProgramPath)
{
    // The first entry is made to look like an option on purpose. If it were not dropped as the
    // program path, value("--pane") would return "--style" instead of nothing.
    const char* argv[] = {"--pane", "--style", "fusion", "panefit://place/leftHalf"};
    const CommandLine line(4, argv);
    EXPECT_EQ(line.arguments(), (std::vector<std::string>{"--style", "fusion", "panefit://place/leftHalf"}));
    EXPECT_EQ(line.value("--style"), "fusion");
    EXPECT_FALSE(line.value("--pane"));
}

TEST(CommandLine, Integers)
{
    const std::optional<int> notANumber;
    // One sign is allowed, then only ASCII digits up to the end of the text. The rows on both
    // sides of each int limit show that a number out of range gives nothing instead of wrapping or
    // being clamped. The lowest int is written as a subtraction because 2147483648 itself does not
    // fit an int.
    struct Row {
        const char* text;
        std::optional<int> expected;
    } rows[] = {
        {"0", 0},
        {"42", 42},
        {"+7", 7},
        {"-7", -7},
        {"007", 7},
        {"-0", 0},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", notANumber},
        {"-2147483649", notANumber},
        {"99999999999999999999999", notANumber},
        {"", notANumber},
        {"+", notANumber},
        {"-", notANumber},
        {"+-1", notANumber},
        {"--1", notANumber},
        {" 1", notANumber},
        {"1 ", notANumber},
        {"1.0", notANumber},
        {"1e3", notANumber},
        {"0x10", notANumber},
        {"two", notANumber},
        {"\xef\xbc\x91", notANumber},    // a full-width 1
        {"\xd9\xa3", notANumber},        // an Arabic-Indic 3
    };
    // The quotes in the failure text make leading and trailing blanks visible.
    for (const Row& row : rows)
        EXPECT_EQ(CommandLine::integer(row.text), row.expected) << '"' << row.text << '"';
}

} // namespace
} // namespace panefit
