#pragma once

// The update engine's two settings in the preferences service: "automaticallyChecksForUpdates"
// (a Boolean) and "lastUpdateCheckDate" (whole seconds since 1970).

#include "app/preferences.h"
#include "updater/updater_settings.h"

namespace panefit {

class PreferenceUpdaterSettings final : public UpdaterSettings {
public:
    explicit PreferenceUpdaterSettings(Preferences& preferences) : m_preferences(preferences) {}

    std::optional<bool> automaticChecks() override;
    void setAutomaticChecks(bool on) override;
    std::optional<WallTime> lastCheck() override;
    void setLastCheck(WallTime date) override;

private:
    Preferences& m_preferences;
};

} // namespace panefit
