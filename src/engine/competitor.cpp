/*
 * Asks the workspace about a constant table of window managers, one bundle identifier at a time,
 * and pairs those that run with a running instance.
 */
#include "engine/competitor.h"

#include <array>

namespace panefit {

namespace {

constexpr std::array<Competitor, 12> knownTable{{
    {"com.irradiatedsoftware.SizeUp", "SizeUp"},
    {"com.knollsoft.Rectangle", "Rectangle"},
    {"com.knollsoft.Hookshot", "Rectangle Pro"},
    {"com.crowdcafe.windowmagnet", "Magnet"},
    {"com.manytricks.Moom", "Moom"},
    {"com.MrKai77.Loop", "Loop"},
    {"com.hegenberg.BetterSnapTool", "BetterSnapTool"},
    {"com.mizage.Divvy", "Divvy"},
    {"com.divisiblebyzero.Spectacle", "Spectacle"},
    {"com.amethyst.Amethyst", "Amethyst"},
    {"co.highlyopinionated.swish", "Swish"},
    {"com.sempliva.Tiles", "Tiles"},
}};

} // namespace

// The span points into static storage, so callers may keep it for the whole run.
std::span<const Competitor> Competitor::known() { return knownTable; }

std::vector<std::pair<Competitor, RunningApp>> Competitor::running(Workspace& workspace)
{
    std::vector<std::pair<Competitor, RunningApp>> result;
    for (const Competitor& row : knownTable) {
        // An application with three running instances still gives one pair, holding the first; the
        // check for empty must come before front().
        auto instances = workspace.runningApplications(std::string(row.bundleID));
        if (!instances.empty())
            result.emplace_back(row, instances.front());
    }
    return result;
}

} // namespace panefit
