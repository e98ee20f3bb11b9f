#pragma once

// The login item as an XDG autostart entry: ${XDG_CONFIG_HOME:-~/.config}/autostart/<id>.desktop.
// It is enabled while the file exists and neither hides itself (Hidden=true) nor is switched off
// (X-GNOME-Autostart-enabled=false).

#include "app/login_item.h"

#include <filesystem>
#include <string>

namespace panefit {

class AutostartLoginItem final : public LoginItem {
public:
    // `executable` is what the entry starts: an absolute path, quoted in the entry.
    AutostartLoginItem(std::string identifier, std::string executable);

    // The entry's path, from the environment as it is now.
    static std::filesystem::path entryPath(const std::string& identifier);
    // The program a login should start for the copy `running` (a resolved path, as
    // /proc/self/exe gives it) belongs to: a per-user copy's stable launcher (~/.local/bin/panefit,
    // else the copy's `current` link), never the version folder an update removes; otherwise the
    // running program itself, which for the package is /usr/bin/panefit. Nothing on PATH is relied
    // on: the session that starts the entry may not have ~/.local/bin there.
    static std::filesystem::path programFor(const std::filesystem::path& running);
    // programFor() of this process.
    static std::filesystem::path installedProgram();

    LoginItemStatus status() override;
    std::optional<std::string> registerItem() override;
    std::optional<std::string> unregisterItem() override;
    // Rewrites an enabled entry whose Exec is not this item's program; a switched-off entry and
    // one already right are left alone.
    std::optional<std::string> followProgram() override;

private:
    std::string m_identifier;
    std::string m_executable;
};

} // namespace panefit
