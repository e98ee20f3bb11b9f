#pragma once

// A layout engine on the simulated desktop, with builders for panes, applications and windows,
// and a way to run an apply to its end on virtual time.

#include "engine/layout_engine.h"
#include "platform/time/task.h"
#include "support/desktop_fixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace panefit::testing {

inline sim::WindowSpec windowSpec(const Rect& frame, const std::string& title = "")
{
    sim::WindowSpec spec;
    spec.frame = frame;
    spec.title = title;
    return spec;
}

inline Pane appPane(const std::string& bundleID, const UnitRect& rect = {0, 0, 0.5, 1}, int display = 0)
{
    Pane pane;
    pane.id = Uuid::random();
    pane.display = display;
    pane.rect = rect;
    pane.app = AppRef{bundleID, bundleID + " app"};
    return pane;
}

inline Pane emptyPane(const UnitRect& rect = {0, 0, 1, 1}, int display = 0)
{
    Pane pane;
    pane.id = Uuid::random();
    pane.display = display;
    pane.rect = rect;
    return pane;
}

class LayoutEngineFixture : public DesktopFixture {
protected:
    LayoutEngineFixture()
    {
        engine.onDiagnostic = [this](const std::string& line) { diagnostics.push_back(line); };
        engine.onPlaced = [this](const AXWindow& window, const Rect& previous) {
            placed.emplace_back(window.element(), previous);
            placedAt.push_back(time.elapsed());
        };
    }

    // A running, regular application with these windows (front to back).
    Pid addApp(const std::string& bundleID, const std::vector<sim::WindowSpec>& windows)
    {
        sim::AppSpec spec;
        spec.bundleID = bundleID;
        spec.name = bundleID + " app";
        spec.windows = windows;
        return desktop.addApplication(spec);
    }

    // The desk's displays as a layout saves them.
    WindowLayout layoutOf(std::vector<Pane> panes)
    {
        WindowLayout layout;
        layout.id = Uuid::random();
        layout.name = "Desk";
        layout.displays = screens::signature(desktop);
        layout.panes = std::move(panes);
        return layout;
    }

    // Runs the apply to its end; virtual time moves on as the engine waits.
    std::vector<PaneResult> runApply(const WindowLayout& layout, Duration launchWait = seconds(8),
                                     Duration retryFor = seconds(20))
    {
        std::optional<std::vector<PaneResult>> results;
        spawn(time, engine.apply(layout, launchWait, retryFor),
              [&results](std::vector<PaneResult> r) { results = std::move(r); });
        EXPECT_TRUE(time.advanceUntil([&results] { return results.has_value(); }, seconds(600)));
        return results.value_or(std::vector<PaneResult>{});
    }

    static std::vector<PaneStatus::Kind> kinds(const std::vector<PaneResult>& results)
    {
        std::vector<PaneStatus::Kind> out;
        for (const auto& r : results)
            out.push_back(r.status.kind);
        return out;
    }

    // The visible frame of the laptop panel that addLaptop() adds.
    static Rect laptopVisible() { return sim::insetFrame(laptopFrame, laptopTopBar); }

    LayoutEngine engine{desktop.services(), time, time, "en_US"};
    std::vector<std::string> diagnostics;
    std::vector<std::pair<Element, Rect>> placed;
    std::vector<Duration> placedAt;
};

} // namespace panefit::testing
