#pragma once

// Where the update engine keeps its own two settings between runs: whether it checks on its own
// and when it last checked. The shell stores them in the preferences service; tests in memory.

#include "platform/time/clock.h"

#include <optional>

namespace panefit {

class UpdaterSettings {
public:
    virtual ~UpdaterSettings() = default;
    // Nothing until the person (or the update window on their behalf) has answered once.
    virtual std::optional<bool> automaticChecks() = 0;
    virtual void setAutomaticChecks(bool on) = 0;
    virtual std::optional<WallTime> lastCheck() = 0;
    virtual void setLastCheck(WallTime date) = 0;
};

} // namespace panefit
