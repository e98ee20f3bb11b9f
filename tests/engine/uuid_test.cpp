/*
 * Checks that ids are read in either letter case, written in upper case, refused in other
 * notations and random when generated.
 */
#include "engine/uuid.h"

#include <gtest/gtest.h>

#include <set>

using namespace panefit;

TEST(Uuid, WritesUpperCaseAndReadsEitherCase)
{
    auto id = Uuid::parse("6f1c2a9e-0b3d-4e5f-8a7b-1c2d3e4f5a6b");
    ASSERT_TRUE(id);
    EXPECT_EQ(id->text(), "6F1C2A9E-0B3D-4E5F-8A7B-1C2D3E4F5A6B");
    EXPECT_EQ(Uuid::parse(id->text()), id);
    EXPECT_EQ(Uuid::parse("6F1c2A9e-0B3D-4e5F-8A7B-1c2D3E4F5A6B"), id);
}

TEST(Uuid, RejectsEverythingButTheThirtySixCharacterForm)
{
    // The row with a hyphen moved by one place still has 36 characters, so checking the length
    // alone would let it through.
    for (const char* bad : {"", "6F1C2A9E0B3D4E5F8A7B1C2D3E4F5A6B", "{6F1C2A9E-0B3D-4E5F-8A7B-1C2D3E4F5A6B}",
                            " 6F1C2A9E-0B3D-4E5F-8A7B-1C2D3E4F5A6B", "6F1C2A9E-0B3D-4E5F-8A7B-1C2D3E4F5A6G",
                            "6F1C2A9E-0B3D4-E5F-8A7B-1C2D3E4F5A6B", "6F1C2A9E-0B3D-4E5F-8A7B-1C2D3E4F5A6B0"})
        EXPECT_FALSE(Uuid::parse(bad)) << bad;
}

TEST(Uuid, RandomOnesAreVersionFourAndDiffer)
{
    std::set<Uuid> seen;
    for (int i = 0; i < 64; ++i) {
        Uuid id = Uuid::random();
        // Index 14 holds the version digit and index 19 the variant digit.
        EXPECT_EQ(id.text()[14], '4');
        EXPECT_NE(std::string("89AB").find(id.text()[19]), std::string::npos);
        EXPECT_TRUE(seen.insert(id).second);
    }
}
