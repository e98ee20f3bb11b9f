/*
 * Covers a key code with its modifier flags: how it is built, shown as glyphs, turned into a menu
 * key equivalent, and stored as JSON. Two ways of building run through the tests: the constructor
 * masks the flags, while raw and fromJson keep them as given. A combo read from storage can
 * therefore differ from one built in code for the same keys.
 */
#include "engine/key_combo.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using panefit::KeyCombo;

namespace {
// Flags outside modifierMask, used to show what the constructor drops and raw keeps.
constexpr std::uint64_t capsLock = 0x10000;
constexpr std::uint64_t function = 0x800000;
} // namespace

TEST(KeyCombo, ConstructionKeepsOnlyTheFourModifiers)
{
    EXPECT_EQ(KeyCombo(123, KeyCombo::command | capsLock).modifiers, KeyCombo::command);
    EXPECT_EQ(KeyCombo(123, KeyCombo::modifierMask | function | 0xFF).modifiers, KeyCombo::modifierMask);
    EXPECT_EQ(KeyCombo::modifierMask, KeyCombo::shift | KeyCombo::control | KeyCombo::option | KeyCombo::command);

    // A stored combo keeps what it was stored with, so it is not equal to the masked one.
    const KeyCombo stored = KeyCombo::raw(123, KeyCombo::command | capsLock);
    EXPECT_EQ(stored.modifiers, KeyCombo::command | capsLock);
    // Equality compares the flags as they are held, so a stray caps lock bit is enough to make two
    // combos differ.
    EXPECT_NE(stored, KeyCombo(123, KeyCombo::command));
    // The key code must take part in the hash, not just the modifiers, which are equal here.
    EXPECT_NE(std::hash<KeyCombo>{}(KeyCombo(1, 0)), std::hash<KeyCombo>{}(KeyCombo(0, 0)));
}

TEST(KeyCombo, PartsInGlyphOrder)
{
    using V = std::vector<std::string>;
    // The order in which flags are combined has no effect: parts come out as control, option,
    // shift, command, then the key.
    const auto all = KeyCombo::shift | KeyCombo::control | KeyCombo::option | KeyCombo::command;
    EXPECT_EQ(KeyCombo(0, all).parts(), (V{"\u2303", "\u2325", "\u21E7", "\u2318", "A"}));
    EXPECT_EQ(KeyCombo(123, KeyCombo::command | KeyCombo::option).parts(), (V{"\u2325", "\u2318", "\u2190"}));
    EXPECT_EQ(KeyCombo(49, KeyCombo::shift | KeyCombo::control).parts(), (V{"\u2303", "\u21E7", "Space"}));
    // A code without a name still gives readable text with its number, never an empty part.
    EXPECT_EQ(KeyCombo(10, 0).parts(), (V{"key 10"}));
}

TEST(KeyCombo, KeyNames)
{
    // Codes next to named ones are listed too, such as 52 and 54 around 53, so that a table
    // shifted by one entry would fail. The largest 16-bit code is included as well.
    const std::pair<std::uint16_t, const char*> rows[] = {
        {0, "A"},        {9, "V"},        {10, "key 10"},  {11, "B"},       {17, "T"},       {18, "1"},
        {22, "6"},       {23, "5"},       {24, "="},       {27, "-"},       {29, "0"},       {30, "]"},
        {33, "["},       {35, "P"},       {36, "\u21A9"},  {37, "L"},       {39, "'"},       {41, ";"},
        {42, "\\"},      {43, ","},       {44, "/"},       {47, "."},       {48, "\u21E5"},  {49, "Space"},
        {50, "`"},       {51, "\u232B"},  {52, "key 52"},  {53, "\u238B"},  {54, "key 54"},  {65, "key 65"},
        {75, "key 75"},  {76, "\u2324"},  {77, "key 77"},  {95, "key 95"},  {96, "F5"},      {97, "F6"},
        {98, "F7"},      {99, "F3"},      {100, "F8"},     {101, "F9"},     {102, "key 102"}, {103, "F11"},
        {104, "key 104"}, {109, "F10"},   {110, "key 110"}, {111, "F12"},   {112, "key 112"}, {117, "\u2326"},
        {118, "F4"},     {119, "key 119"}, {120, "F2"},    {121, "key 121"}, {122, "F1"},     {123, "\u2190"},
        {124, "\u2192"}, {125, "\u2193"}, {126, "\u2191"}, {127, "key 127"}, {65535, "key 65535"},
    };
    for (const auto& [code, name] : rows)
        EXPECT_EQ(KeyCombo::keyName(code), name) << "code " << code;
}

TEST(KeyCombo, KeyEquivalents)
{
    // Letters are lower case here though keyName shows capitals, because AppKit takes a capital
    // key equivalent to include Shift. Function and arrow keys use AppKit's private code points,
    // for instance U+F704 for F1, and they do not follow the order of the key codes. A code
    // without an equivalent gives an empty string, where keyName would give its number.
    const std::pair<std::uint16_t, std::string> rows[] = {
        {36, "\r"},       {48, "\t"},       {49, " "},        {51, "\b"},       {53, "\x1B"},
        {76, "\x03"},     {122, "\uF704"},  {120, "\uF705"},  {99, "\uF706"},   {118, "\uF707"},
        {96, "\uF708"},   {97, "\uF709"},   {98, "\uF70A"},   {100, "\uF70B"},  {101, "\uF70C"},
        {109, "\uF70D"},  {103, "\uF70E"},  {111, "\uF70F"},  {117, "\uF728"},  {123, "\uF702"},
        {124, "\uF703"},  {125, "\uF701"},  {126, "\uF700"},  {0, "a"},         {17, "t"},
        {33, "["},        {42, "\\"},       {23, "5"},        {50, "`"},        {10, ""},
        {65, ""},         {300, ""},
    };
    for (const auto& [code, equivalent] : rows)
        EXPECT_EQ(KeyCombo(code, KeyCombo::command).keyEquivalent(), equivalent) << "code " << code;
}

TEST(KeyCombo, StoredForm)
{
    const KeyCombo k(123, KeyCombo::command | KeyCombo::option);
    // 1572864 is 0x180000, command 0x100000 plus option 0x80000. The dump lists keyCode first
    // because nlohmann::json sorts object keys by default.
    EXPECT_EQ(k.toJson().dump(), R"({"keyCode":123,"modifiers":1572864})");
    EXPECT_EQ(KeyCombo::fromJson(nlohmann::json::parse(k.toJson().dump())), k);

    // Reading does not mask: the number is taken as written.
    EXPECT_EQ(KeyCombo::fromJson(nlohmann::json::parse(R"({"modifiers":1114112,"keyCode":65535})")),
              KeyCombo::raw(65535, 0x110000));
    // A whole number written with a fraction of zero is that number.
    EXPECT_EQ(KeyCombo::fromJson(nlohmann::json::parse(R"({"keyCode":12.0,"modifiers":1.048576e6})")),
              KeyCombo::raw(12, 0x100000));

    // Both fields must be present and be whole, non-negative numbers, with the key code at most
    // 65535. That limit has to be tested before narrowing to 16 bits, where 65536 would wrap to 0,
    // the code for A. Each of these texts is valid JSON, so a refusal comes from fromJson, as
    // nullopt and not as an exception.
    const char* bad[] = {
        R"({"keyCode":65536,"modifiers":0})",
        R"({"keyCode":-1,"modifiers":0})",
        R"({"keyCode":12,"modifiers":-1})",
        R"({"keyCode":12.5,"modifiers":0})",
        R"({"keyCode":12,"modifiers":1.5})",
        R"({"keyCode":65536.0,"modifiers":0})",
        R"({"keyCode":true,"modifiers":0})",
        R"({"keyCode":"12","modifiers":0})",
        R"({"keyCode":null,"modifiers":0})",
        R"({"keyCode":12})",
        R"({"modifiers":0})",
        R"([12,0])",
    };
    for (const char* text : bad)
        EXPECT_EQ(KeyCombo::fromJson(nlohmann::json::parse(text)), std::nullopt) << text;
}
