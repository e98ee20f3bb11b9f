/*
 * Packs archives, hands them to unpackSafely and checks the outcome together with what is left in
 * the staging folder. The last test does the same kind of check on signature::verifyFile. A
 * refused, failed or cancelled archive has to leave staging empty, and that is also what lets one
 * test try several archives in a row with the same folder.
 */
#include "updater/safe_unpacker.h"
#include "updater/signature.h"

#include "support/temp_home.h"
#include "update_archives.h"

#include <gtest/gtest.h>

#include <fstream>

namespace panefit {
namespace {

namespace fs = std::filesystem;
using test::ArchiveEntry;
using T = ArchiveEntry::Type;

class SafeUnpackerTest : public ::testing::Test {
protected:
    testing::TempHome home;
    // This path and the next are built from `home`, which therefore has to be declared before
    // them.
    fs::path archive = home.path() / "update.tar.xz";
    fs::path staging = home.path() / "staging";
    std::atomic<bool> cancel{false};

    // Staging has to exist beforehand, since fs::is_empty throws for a path that is missing.
    void SetUp() override { fs::create_directories(staging); }

    void write(const std::string& bytes)
    {
        // Opening the file truncates it, so a later archive replaces the earlier one, and the
        // temporary stream has closed it before it is unpacked.
        std::ofstream(archive, std::ios::binary) << bytes;
    }

    UnpackResult unpack(const std::vector<ArchiveEntry>& entries, UnpackLimits limits = {})
    {
        write(test::makeTarXz(entries));
        return unpackSafely(archive, staging, limits, cancel, {});
    }
};

TEST_F(SafeUnpackerTest, UnpacksPlainFilesAndFoldersWithTheirModes)
{
    std::vector<double> progress;
    write(test::makeTarXz(test::versionTree("Panefit-2.0", "2.0", "20")));
    const UnpackResult r = unpackSafely(archive, staging, {}, cancel, [&](double f) { progress.push_back(f); });
    ASSERT_EQ(r.outcome, UnpackResult::Outcome::unpacked) << r.reason;
    const fs::path program = staging / "Panefit-2.0" / "bin" / "panefit";
    ASSERT_TRUE(fs::is_regular_file(program));
    EXPECT_NE(fs::status(program).permissions() & fs::perms::owner_exec, fs::perms::none);
    EXPECT_TRUE(fs::is_regular_file(staging / "Panefit-2.0" / "share" / "panefit" / "info.json"));
    ASSERT_FALSE(progress.empty());
    // The last report has to be exactly 1.0, without a tolerance.
    EXPECT_EQ(progress.back(), 1.0);
}

// Each unsafe kind refuses the whole archive: nothing of it stays, also what came before.
TEST_F(SafeUnpackerTest, RefusesEveryUnsafeArchiveWhole)
{
    struct Row {
        const char* name;
        ArchiveEntry bad;
    };
    // The fields are path, type, content, mode and link target. The modes 04755 and 02755 are 0755
    // with the set-uid bit (04000) or the set-gid bit (02000). In "./other/x" the first real step
    // is "other", so the dot has to be skipped before top folders are compared.
    const std::vector<Row> rows = {
        {"symbolic link inside", {"top/link", T::symlink, {}, 0777, "bin/panefit"}},
        {"symbolic link escaping", {"top/etc", T::symlink, {}, 0777, "../../../etc"}},
        {"hard link", {"top/hard", T::hardlink, {}, 0644, "top/bin/panefit"}},
        {"fifo", {"top/pipe", T::fifo, {}, 0644, {}}},
        {"absolute path", {"/tmp/panefit-escape", T::file, "x", 0644, {}}},
        {"dot-dot path", {"top/../../escape", T::file, "x", 0644, {}}},
        {"dot-dot folder", {"..", T::folder, {}, 0755, {}}},
        {"set-uid", {"top/bin/helper", T::file, "x", 04755, {}}},
        {"set-gid", {"top/bin/helper", T::file, "x", 02755, {}}},
        {"second top-level folder", {"other/", T::folder, {}, 0755, {}}},
        {"file beside the top folder", {"README", T::file, "x", 0644, {}}},
        {"second top folder behind a dot step", {"./other/x", T::file, "x", 0644, {}}},
    };
    for (const Row& row : rows) {
        auto entries = test::versionTree("top", "2.0", "20");
        // The bad entry comes last, so an unpacker that writes while it reads has already written
        // good files, which then have to go.
        entries.push_back(row.bad);
        const UnpackResult r = unpack(entries);
        EXPECT_EQ(r.outcome, UnpackResult::Outcome::refused) << row.name;
        EXPECT_FALSE(r.reason.empty()) << row.name;
        // Also the starting condition of the next row, which unpacks into the same folder.
        EXPECT_TRUE(fs::is_empty(staging)) << row.name;
    }
    EXPECT_FALSE(fs::exists("/tmp/panefit-escape"));
    EXPECT_FALSE(fs::exists(home.path().parent_path() / "escape"));
}

// "./top/x" and "top//x" lie in the same top folder as "top/x".
TEST_F(SafeUnpackerTest, DotAndEmptyStepsStayInTheirTopFolder)
{
    auto entries = test::versionTree("top", "2.0", "20");
    entries.push_back({"./top/a", T::file, "x", 0644, {}});
    entries.push_back({"top//b", T::file, "x", 0644, {}});
    const UnpackResult r = unpack(entries);
    ASSERT_EQ(r.outcome, UnpackResult::Outcome::unpacked) << r.reason;
    EXPECT_TRUE(fs::is_regular_file(staging / "top" / "a"));
    EXPECT_TRUE(fs::is_regular_file(staging / "top" / "b"));
}

TEST_F(SafeUnpackerTest, RefusesArchivesBeyondTheCaps)
{
    const auto entries = test::versionTree("top", "2.0", "20");
    // The tree has six entries: a cap of 5 refuses it, and a cap of 6, tried last, lets it
    // through, so the limit itself is still allowed.
    EXPECT_EQ(unpack(entries, {.maximumEntries = entries.size() - 1, .maximumBytes = 1 << 20}).outcome,
              UnpackResult::Outcome::refused);
    EXPECT_TRUE(fs::is_empty(staging));
    // The entry cap is out of play here. The info.json alone, at 34 bytes, is over the 20 allowed.
    EXPECT_EQ(unpack(entries, {.maximumEntries = 100, .maximumBytes = 20}).outcome, UnpackResult::Outcome::refused);
    EXPECT_TRUE(fs::is_empty(staging));
    // Comes last because it fills the staging folder that the checks above need empty.
    EXPECT_EQ(unpack(entries, {.maximumEntries = entries.size(), .maximumBytes = 1 << 20}).outcome,
              UnpackResult::Outcome::unpacked);
}

TEST_F(SafeUnpackerTest, DamagedOrCancelledLeavesNothing)
{
    std::string bytes = test::makeTarXz(test::versionTree("top", "2.0", "20"));
    write(bytes.substr(0, bytes.size() / 2));
    // Half an xz stream cannot be read to its end. That counts as `failed`, apart from `refused`,
    // which is for content that is not allowed.
    EXPECT_EQ(unpackSafely(archive, staging, {}, cancel, {}).outcome, UnpackResult::Outcome::failed);
    EXPECT_TRUE(fs::is_empty(staging));
    // The whole archive again, so that cancelling is the one reason left to stop.
    write(bytes);
    cancel = true;
    EXPECT_EQ(unpackSafely(archive, staging, {}, cancel, {}).outcome, UnpackResult::Outcome::cancelled);
    EXPECT_TRUE(fs::is_empty(staging));
}

TEST(Signature, VerifiesOnlyTheSignedBytesUnderTheRightKey)
{
    testing::TempHome home;
    const fs::path file = home.path() / "a";
    const std::string bytes = "archive bytes";
    std::ofstream(file, std::ios::binary) << bytes;
    test::SigningKey key;
    test::SigningKey other;
    const std::string good = key.sign(bytes);
    EXPECT_TRUE(signature::verifyFile(file, good, key.publicKey(), 1024));
    EXPECT_FALSE(signature::verifyFile(file, good, other.publicKey(), 1024));
    EXPECT_FALSE(signature::verifyFile(file, key.sign("other bytes"), key.publicKey(), 1024));
    // The text has 13 bytes and the cap is 12, so a correct signature does not help a file that is
    // too large.
    EXPECT_FALSE(signature::verifyFile(file, good, key.publicKey(), bytes.size() - 1)); // over the cap
    // A signature of 64 bytes makes 88 characters of base64. Without the last four it is still
    // well-formed but decodes to 63 bytes.
    EXPECT_FALSE(signature::verifyFile(file, good.substr(0, good.size() - 4), key.publicKey(), 1024));
    EXPECT_FALSE(signature::verifyFile(file, "not base64!", key.publicKey(), 1024));
    EXPECT_FALSE(signature::verifyFile(file, good, "", 1024));
    EXPECT_FALSE(signature::verifyFile(home.path() / "missing", good, key.publicKey(), 1024));
}

} // namespace
} // namespace panefit
