#pragma once

// Other window-management applications: they answer the same kinds of global shortcuts and move
// the same windows, so two of them running together fight over a window. The shell warns about
// the ones that run, and the tour and the General pane offer to quit them.

#include "platform/workspace.h"

#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace panefit {

// One row of the fixed table of known window managers; nothing else makes one.
struct Competitor {
    std::string_view bundleID;
    std::string_view name;

    std::string_view id() const { return bundleID; }

    friend bool operator==(const Competitor&, const Competitor&) = default;

    // The known window managers, in the order the interface lists them.
    static std::span<const Competitor> known();

    // Each known window manager that runs now, in table order, with the first of its running
    // instances; empty when none runs. Main thread; cheap enough to poll.
    static std::vector<std::pair<Competitor, RunningApp>> running(Workspace& workspace);
};

} // namespace panefit
