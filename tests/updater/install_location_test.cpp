/*
 * Builds a small installation tree in a temporary home and checks how InstallLocation judges an
 * executable's path, switches the `current` link and prunes old versions. The fixture's helpers
 * write the version folders and the manifest. The tests then hand a path to InstallLocation::of
 * and compare its answers with what is on disk. The program files are empty, as the checks here
 * look at paths, the manifest and links.
 */
#include "updater/install_location.h"

#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <fstream>

namespace panefit {
namespace {

namespace fs = std::filesystem;
using Kind = InstallLocation::Kind;

class InstallLocationTest : public ::testing::Test {
protected:
    testing::TempHome home;
    // Built from `home`, so it has to be declared after it: members are initialised in the order
    // of declaration.
    fs::path root = home.path() / "opt" / "Panefit";

    void version(const std::string& build)
    {
        // The folders come first, since an ofstream does not create missing parents and would fail
        // without a word.
        fs::create_directories(root / "versions" / build / "bin");
        std::ofstream(root / "versions" / build / "bin" / "panefit") << "";
    }
    void manifest(const std::string& text) { std::ofstream(root / "install.json") << text; }
};

TEST_F(InstallLocationTest, OnlyACopyUnderAManifestUpdatesItself)
{
    version("7");
    const fs::path program = root / "versions" / "7" / "bin" / "panefit";
    struct Row {
        const char* name;
        // Without a value the row has no install.json, which is a different case from a damaged
        // one such as "{".
        std::optional<std::string> manifest;
        fs::path executable;
        Kind kind;
    };
    const std::vector<Row> rows = {
        {"per-user copy", R"({"kind": "per-user"})", program, Kind::perUser},
        {"no manifest", std::nullopt, program, Kind::buildTree},
        {"manifest of another kind", R"({"kind": "package"})", program, Kind::buildTree},
        {"damaged manifest", "{", program, Kind::buildTree},
        {"not in a version folder", R"({"kind": "per-user"})", root / "bin" / "panefit", Kind::buildTree},
        {"package", std::nullopt, "/usr/bin/panefit", Kind::package},
        {"under /opt", std::nullopt, "/opt/panefit/bin/panefit", Kind::package},
        {"build folder", std::nullopt, home.path() / "build" / "src" / "app" / "panefit", Kind::buildTree},
    };
    for (const Row& row : rows) {
        // The rows share one root, so the manifest of the row before has to go. Removing a file
        // that is not there is no error.
        fs::remove(root / "install.json");
        if (row.manifest)
            manifest(*row.manifest);
        const InstallLocation location = InstallLocation::of(row.executable);
        EXPECT_EQ(location.kind, row.kind) << row.name;
        EXPECT_EQ(location.selfManaged(), row.kind == Kind::perUser) << row.name;
        EXPECT_FALSE(location.explanation().empty()) << row.name;
    }
    EXPECT_EQ(InstallLocation::of("/usr/bin/panefit").explanation(),
              "This copy was installed by the package manager, so it is updated with the system's updates.");
    EXPECT_EQ(InstallLocation::of(home.path() / "panefit").explanation(),
              "This copy runs from a build folder, so it cannot update itself.");
}

TEST_F(InstallLocationTest, SwitchingAndPruning)
{
    version("7");
    version("8");
    version("9");
    manifest(R"({"kind": "per-user"})");
    const InstallLocation location = InstallLocation::of(root / "versions" / "7" / "bin" / "panefit");
    EXPECT_EQ(location.versionFolder, "7");
    EXPECT_EQ(location.currentBuild(), std::nullopt);
    // The first switch makes the link where none was, the second replaces an existing one.
    ASSERT_TRUE(location.switchCurrent("7", nullptr));
    ASSERT_TRUE(location.switchCurrent("9", nullptr));
    EXPECT_EQ(location.currentBuild(), "9");
    // The stored target is relative to the root, not an absolute path.
    EXPECT_EQ(fs::read_symlink(root / "current"), fs::path("versions/9"));
    EXPECT_FALSE(fs::exists(root / ".current-new"));
    fs::create_directories(root / ".staging-123" / "x");
    fs::create_directories(root / ".downloads");
    std::ofstream(root / ".downloads" / "a.part") << "half";

    // Running 7 with 9 current: 8 and the leftovers go.
    location.pruneExcept("7");
    EXPECT_TRUE(fs::exists(root / "versions" / "7"));
    EXPECT_FALSE(fs::exists(root / "versions" / "8"));
    EXPECT_TRUE(fs::exists(root / "versions" / "9"));
    EXPECT_FALSE(fs::exists(root / ".staging-123"));
    EXPECT_FALSE(fs::exists(root / ".downloads"));
    EXPECT_TRUE(fs::exists(root / "install.json"));

    // A root that cannot take the new link reports why and keeps the old one.
    std::string why;
    fs::remove(root / "current");
    // A folder with content now stands where the link belongs, and neither a rename nor a plain
    // remove can put a link in its place.
    fs::create_directories(root / "current" / "occupied");
    EXPECT_FALSE(location.switchCurrent("7", &why));
    EXPECT_FALSE(why.empty());
    EXPECT_TRUE(fs::is_directory(root / "current" / "occupied"));
}

} // namespace
} // namespace panefit
