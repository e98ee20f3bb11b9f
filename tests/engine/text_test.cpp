/*
 * Checks the text helpers: Unicode composition and comparison, a search that ignores case by the
 * rules of a locale, and the preparation of doubles and damaged UTF-8 for output.
 */
#include "engine/text.h"

#include <gtest/gtest.h>

using panefit::text::canonicallyEqual;
using panefit::text::containsIgnoringCase;
using panefit::text::nfc;

TEST(Text, NfcComposesAndLeavesInvalidUtf8Alone)
{
    EXPECT_EQ(nfc("Cafe\xCC\x81"), "Caf\xC3\xA9");
    EXPECT_EQ(nfc("\xFF\xFE"), "\xFF\xFE");
    EXPECT_TRUE(canonicallyEqual("Cafe\xCC\x81", "Caf\xC3\xA9"));
    EXPECT_FALSE(canonicallyEqual("Cafe", "Caf\xC3\xA9"));
}

TEST(Text, ContainsIgnoringCase)
{
    struct Row {
        const char* name;
        const char* haystack;
        const char* needle;
        const char* locale;
        bool expected;
    };
    const Row rows[] = {
        {"plain other case", "Inbox - Mail", "MAIL", "en_US", true},
        {"empty needle", "anything", "", "en_US", true},
        {"absent", "Inbox", "Outbox", "en_US", false},
        {"sharp s folds to ss", "Stra\xC3\x9F" "e", "STRASSE", "de_DE", true},
        {"decomposed title", "Cafe\xCC\x81 menu", "CAF\xC3\x89", "fr_FR", true},
        {"accents still count", "Cafe", "Caf\xC3\xA9", "fr_FR", false},
        {"turkish dotted capital I", "\xC4\xB0stanbul", "istanbul", "tr_TR", true},
        {"turkish dotless i differs from i", "ISTANBUL", "istanbul", "tr_TR", false},
    };
    for (const auto& r : rows)
        EXPECT_EQ(containsIgnoringCase(r.haystack, r.needle, r.locale), r.expected) << r.name;
}

TEST(Text, FormatDoubleAndValidUtf8)
{
    using panefit::text::formatDouble;
    // Whole numbers keep a ".0", and others get the shortest digits that read back as the same
    // double.
    EXPECT_EQ(formatDouble(1512), "1512.0");
    EXPECT_EQ(formatDouble(0.5), "0.5");
    EXPECT_EQ(formatDouble(-3.25), "-3.25");
    EXPECT_EQ(formatDouble(1.0 / 3), "0.3333333333333333");
    EXPECT_EQ(panefit::text::validUtf8("ok \xC3\xA9"), "ok \xC3\xA9");
    // Only the bad byte is replaced, by U+FFFD.
    EXPECT_EQ(panefit::text::validUtf8("bad \xFF!"), "bad \xEF\xBF\xBD!");
}
