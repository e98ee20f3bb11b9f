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
    // `executable` is what the entry starts.
    AutostartLoginItem(std::string identifier, std::string executable);

    // The entry's path, from the environment as it is now.
    static std::filesystem::path entryPath(const std::string& identifier);

    LoginItemStatus status() override;
    std::optional<std::string> registerItem() override;
    std::optional<std::string> unregisterItem() override;

private:
    std::string m_identifier;
    std::string m_executable;
};

} // namespace panefit
