#pragma once

// Preferences in an INI file through QSettings:
// ${XDG_CONFIG_HOME:-~/.config}/<identifier>/preferences.ini. Every write is synced and its
// status checked, since QSettings writes lazily and reports failure only afterwards.

#include "app/preferences.h"

#include <memory>
#include <string>

class QSettings;

namespace panefit {

class QtPreferences final : public Preferences {
public:
    explicit QtPreferences(const std::string& identifier);
    ~QtPreferences() override;

    // The file of an identifier's preferences, from the environment as it is now.
    static std::string filePath(const std::string& identifier);

    std::optional<PreferenceValue> value(const std::string& key) override;
    bool setValue(const std::string& key, const PreferenceValue& value) override;
    std::vector<std::string> keys() override;

private:
    std::unique_ptr<QSettings> m_settings;
};

} // namespace panefit
