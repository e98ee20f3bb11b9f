#pragma once

// Where this copy of Panefit lives, and what updating it means there. Only a per-user copy can
// update itself:
//   <root>/install.json            the manifest the per-user install script writes
//   <root>/versions/<build>/       one unpacked version each (bin/panefit, share/...)
//   <root>/current -> versions/<build>
// and ~/.local/bin/panefit and the desktop entry reach the program through `current`. A copy
// from the package manager or a build folder is never touched.

#include <filesystem>
#include <optional>
#include <string>

namespace panefit {

struct InstallLocation {
    enum class Kind {
        perUser,   // under a root with a manifest: can update itself
        package,   // installed by the package manager (under /usr or /opt)
        buildTree, // anywhere else, typically a build folder
    };

    Kind kind = Kind::buildTree;
    // The root of a per-user copy; empty otherwise.
    std::filesystem::path root;
    // The versions/ folder the program runs from, in a per-user copy; empty otherwise.
    std::string versionFolder;

    bool selfManaged() const { return kind == Kind::perUser; }

    // What a person reads about why this copy does or does not update itself.
    std::string explanation() const;

    // The copy that `executable` (a resolved path, as /proc/self/exe gives it) belongs to.
    static InstallLocation of(const std::filesystem::path& executable);
    // The running program's copy.
    static InstallLocation running();

    // ===== Per-user layout =====

    std::filesystem::path versionsFolder() const { return root / "versions"; }
    std::filesystem::path currentLink() const { return root / "current"; }
    std::filesystem::path executableIn(const std::filesystem::path& versionFolder) const
    {
        return versionFolder / "bin" / "panefit";
    }

    // Points `current` at versions/<build> in one step (a new link renamed over the old one).
    // False with a reason when it could not.
    bool switchCurrent(const std::string& build, std::string* error) const;
    // The build `current` points at; nothing when it points nowhere usable.
    std::optional<std::string> currentBuild() const;
    // Removes every version but `keep` and whatever `current` points at, and leftovers of earlier
    // runs that were killed (staging folders, a half-made link, a download under way: a download
    // is taken up only within the run that began it). Failures are ignored: they are tried again
    // later.
    void pruneExcept(const std::string& keep) const;
};

} // namespace panefit
