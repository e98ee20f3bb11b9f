/*
 * Feeds small XML documents to parseAppcast and checks which items and fields come out. The rules
 * differ by level: a broken document gives no result and a reason, an unusable item is dropped
 * while the others stay, and a date that cannot be held is left empty on an item that is kept.
 */
#include "updater/appcast.h"

#include "update_archives.h"

#include <gtest/gtest.h>

namespace panefit {
namespace {

TEST(Appcast, ReadsItemsInFeedOrder)
{
    // The second item leaves signature, notes and minimum system empty, and must still be kept.
    const std::string xml = test::feed({
        {"7", "1.2", "https://example.org/a.tar.xz", 1234, "c2ln", "notes/1.2.html", "11"},
        {"6", "1.1", "https://example.org/b.tar.xz", 99, "", "", ""},
    });
    std::string why;
    const auto appcast = parseAppcast(xml, &why);
    ASSERT_TRUE(appcast) << why;
    ASSERT_EQ(appcast->items.size(), 2u);
    const AppcastItem& first = appcast->items[0];
    EXPECT_EQ(first.versionString, "7");
    EXPECT_EQ(first.displayVersionString, "1.2");
    EXPECT_EQ(first.archiveURL, "https://example.org/a.tar.xz");
    EXPECT_EQ(first.archiveLength, 1234u);
    EXPECT_EQ(first.edSignature, "c2ln");
    EXPECT_EQ(first.releaseNotesURL, "notes/1.2.html");
    EXPECT_EQ(first.minimumSystemVersion, "11");
    ASSERT_TRUE(first.date);
    // This is 12 December 2026, 10:00 UTC, in seconds since 1970.
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(first.date->time_since_epoch()).count(), 1797069600);
    EXPECT_EQ(appcast->items[1].versionString, "6");
}

// The prefix is bound to a made-up namespace, so the attributes must be found without relying on a
// particular namespace address or prefix.
TEST(Appcast, VersionsMayStandOnTheEnclosure)
{
    const auto appcast = parseAppcast(R"(<rss xmlns:s="urn:x"><channel><item>
        <enclosure url="u" length="5" s:version="12" s:shortVersionString="3.0" s:edSignature="x"/>
        </item></channel></rss>)");
    ASSERT_TRUE(appcast);
    ASSERT_EQ(appcast->items.size(), 1u);
    EXPECT_EQ(appcast->items[0].versionString, "12");
    EXPECT_EQ(appcast->items[0].displayVersionString, "3.0");
}

// In order: no version, no enclosure, a negative length, a length far beyond 64 bits, and one
// usable item.
TEST(Appcast, UnusableItemsAreLeftOut)
{
    const auto appcast = parseAppcast(R"(<rss><channel>
        <item><enclosure url="u" length="5"/></item>
        <item><version>2</version></item>
        <item><version>3</version><enclosure url="u" length="-5"/></item>
        <item><version>4</version><enclosure url="u" length="99999999999999999999999"/></item>
        <item><version>5</version><enclosure url="u" length="5"/></item>
        </channel></rss>)");
    ASSERT_TRUE(appcast);
    ASSERT_EQ(appcast->items.size(), 1u);
    EXPECT_EQ(appcast->items[0].versionString, "5");
    // Without a short version string, the display version falls back to the version.
    EXPECT_EQ(appcast->items[0].displayVersionString, "5");
}

TEST(Appcast, MalformedDocumentsAreRefused)
{
    // The html document is well-formed but no feed, so correct XML alone is not enough.
    for (const char* xml : {"", "not xml", "<rss><channel><item></channel></rss>", "<html><body/></html>",
                            "<rss><channel><item><version>1</version>"}) {
        std::string why;
        EXPECT_FALSE(parseAppcast(xml, &why)) << xml;
        EXPECT_FALSE(why.empty()) << xml;
    }
}

} // namespace
} // namespace panefit

namespace panefit {
namespace {

// The year 4026 lies beyond what 64-bit nanoseconds since 1970 can hold, which ends in 2262; 1920
// lies before 1970.
TEST(Appcast, DatesOutsideWhatAClockHoldsAreNoDates)
{
    for (const char* date : {"Sat, 12 Dec 4026 10:00:00 +0000", "Thu, 1 Jan 1920 00:00:00 +0000", "yesterday"}) {
        const std::string xml = std::string("<rss><channel><item><version>2</version><pubDate>") + date +
                                "</pubDate><enclosure url=\"u\" length=\"1\"/></item></channel></rss>";
        const auto appcast = parseAppcast(xml);
        ASSERT_TRUE(appcast) << date;
        ASSERT_EQ(appcast->items.size(), 1u) << date;
        EXPECT_EQ(appcast->items[0].date, std::nullopt) << date;
    }
}

} // namespace
} // namespace panefit
