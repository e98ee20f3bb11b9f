#pragma once

// A temporary folder set as HOME and XDG_DATA_HOME for the life of a test, so no test ever
// touches the real home folder. Restores the previous values and removes the folder afterwards.

#include <filesystem>
#include <optional>
#include <string>

namespace panefit::testing {

class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    // ${XDG_DATA_HOME}: <path>/data
    std::filesystem::path dataHome() const { return m_path / "data"; }

private:
    std::filesystem::path m_path;
    std::optional<std::string> m_oldHome;
    std::optional<std::string> m_oldDataHome;
};

} // namespace panefit::testing
