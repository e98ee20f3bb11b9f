/*
 * Tells from the executable's path which kind of copy is running, and manages the version folders
 * of a per-user copy. of() recognises the layout and fills in the root that the other methods
 * build their paths on. An update needs its version folder in place before switchCurrent() points
 * the link there, and pruneExcept() then reads that link to decide what must stay.
 */
#include "updater/install_location.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <system_error>

#include <unistd.h>

namespace panefit {

namespace fs = std::filesystem;

namespace {

bool hasManifest(const fs::path& root)
{
    std::ifstream in(root / "install.json");
    if (!in)
        return false;
    // Parsing without exceptions turns malformed JSON into a value that is no object, so a damaged
    // manifest counts as none. The type checks come first because get() throws on a value that is
    // not a string.
    const auto manifest = nlohmann::json::parse(in, nullptr, false);
    return manifest.is_object() && manifest.contains("kind") && manifest["kind"].is_string() &&
           manifest["kind"].get<std::string>() == "per-user";
}

// Compares whole path components, so "/usr" matches "/usr/bin/panefit" but not
// "/usrlocal/panefit".
bool startsWith(const fs::path& path, const fs::path& prefix)
{
    auto p = path.begin();
    for (auto q = prefix.begin(); q != prefix.end(); ++q, ++p) {
        if (p == path.end() || *p != *q)
            return false;
    }
    return true;
}

} // namespace

std::string InstallLocation::explanation() const
{
    switch (kind) {
    case Kind::perUser:
        return "This copy updates itself.";
    case Kind::package:
        return "This copy was installed by the package manager, so it is updated with the system's updates.";
    case Kind::buildTree:
        break;
    }
    return "This copy runs from a build folder, so it cannot update itself.";
}

InstallLocation InstallLocation::of(const fs::path& executable)
{
    // <root>/versions/<build>/bin/panefit
    const fs::path bin = executable.parent_path();
    const fs::path version = bin.parent_path();
    const fs::path versions = version.parent_path();
    const fs::path root = versions.parent_path();
    // Tested before the system folders, so a per-user layout with its manifest under /opt still
    // counts as per-user. The manifest is read only once the path has the right shape.
    if (executable.filename() == "panefit" && bin.filename() == "bin" && versions.filename() == "versions" &&
        !version.filename().empty() && hasManifest(root))
        return {Kind::perUser, root, version.filename().string()};
    if (startsWith(executable, "/usr") || startsWith(executable, "/opt"))
        return {Kind::package, {}, {}};
    return {Kind::buildTree, {}, {}};
}

InstallLocation InstallLocation::running()
{
    std::error_code ec;
    const fs::path executable = fs::read_symlink("/proc/self/exe", ec);
    // A failed read gives the default, a build tree, which does not update itself.
    return ec ? InstallLocation{} : of(executable);
}

bool InstallLocation::switchCurrent(const std::string& build, std::string* error) const
{
    const fs::path temporary = root / ".current-new";
    std::error_code ec;
    // A link left by a run that was killed would make create_symlink() fail.
    fs::remove(temporary, ec);
    // The target is relative to the root, the form currentBuild() expects. Whether the build's
    // folder exists is not checked here.
    fs::create_symlink(fs::path("versions") / build, temporary, ec);
    if (!ec)
        fs::rename(temporary, currentLink(), ec); // rename(2) replaces the old link atomically
    if (ec) {
        fs::remove(temporary, ec);
        if (error)
            *error = "could not switch to the new version: " + ec.message();
        return false;
    }
    return true;
}

std::optional<std::string> InstallLocation::currentBuild() const
{
    std::error_code ec;
    const fs::path target = fs::read_symlink(currentLink(), ec);
    // Only "versions/<build>" is accepted: an absolute target or a deeper path gives nothing.
    if (ec || target.parent_path() != "versions" || target.filename().empty())
        return std::nullopt;
    return target.filename().string();
}

void InstallLocation::pruneExcept(const std::string& keep) const
{
    // In other copies the root is empty, and the paths below would mean folders in the working
    // directory.
    if (!selfManaged())
        return;
    const std::optional<std::string> current = currentBuild();
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(versionsFolder(), ec)) {
        const std::string name = entry.path().filename().string();
        // When `current` cannot be read, `keep` alone is spared.
        if (name != keep && (!current || name != *current))
            fs::remove_all(entry.path(), ec);
    }
    for (const auto& entry : fs::directory_iterator(root, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(".staging-", 0) == 0 || name == ".current-new" || name == ".downloads")
            fs::remove_all(entry.path(), ec);
    }
}

} // namespace panefit
