#pragma once

// A placement's report, caught for a test: WindowManager::perform reports through a callback,
// at once or once the moved window keeps still. The holder is shared, so a report that comes
// after the test stopped waiting for it writes into something that still exists.
//
//     auto report = reportOf(manager, Placement::leftHalf);
//     time.advanceUntil([&] { return report->outcome.has_value(); }, seconds(5));

#include "engine/window_manager.h"

#include <memory>
#include <optional>

namespace panefit::testing {

struct PlacementReport {
    std::optional<MoveOutcome> outcome;
    std::optional<WindowManager::Refusal> refusal;
    int reports = 0; // more than one would be a fault
};

inline std::shared_ptr<PlacementReport> reportOf(WindowManager& manager, Placement placement)
{
    auto report = std::make_shared<PlacementReport>();
    manager.perform(placement,
                    [report](const MoveOutcome& outcome, const std::optional<WindowManager::Refusal>& refusal) {
                        report->outcome = outcome;
                        report->refusal = refusal;
                        ++report->reports;
                    });
    return report;
}

} // namespace panefit::testing
