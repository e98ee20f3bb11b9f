// One apply of a 12-pane layout on the simulated desktop: every application already runs with its
// windows, so nothing is launched or waited for, and virtual time skips the pauses between raises.
// What is left is the engine's own work: display mapping, the matching passes, the moves with
// their verification, and the raising. Beside it, the same twelve moves made directly, the floor
// that window access itself sets.

#include "engine/ax_window.h"
#include "engine/frame_writer.h"
#include "engine/geometry.h"
#include "engine/layout_engine.h"
#include "engine/screens.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/virtual_time.h"
#include "platform/time/task.h"

#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <vector>

using namespace panefit;

namespace {

constexpr int paneCount = 12;

struct Desk {
    sim::VirtualTime time;
    sim::SimDesktop desktop{time};
    WindowLayout layout;

    Desk()
    {
        sim::DisplaySpec laptop;
        laptop.name = "Built-in Display";
        laptop.frame = {0, 0, 1512, 982};
        laptop.visibleFrame = sim::insetFrame(laptop.frame, 33);
        desktop.addDisplay(laptop);
        sim::DisplaySpec monitor;
        monitor.name = "DELL U2720Q";
        monitor.frame = {1512, 0, 2560, 1440};
        desktop.addDisplay(monitor);

        layout.id = Uuid::random();
        layout.name = "Twelve";
        layout.displays = screens::signature(desktop);
        // Six applications with two windows each; six panes a display, three columns by two rows.
        for (int app = 0; app < paneCount / 2; ++app) {
            const std::string bundleID = "org.example.App" + std::to_string(app);
            sim::AppSpec spec;
            spec.bundleID = bundleID;
            spec.name = "App " + std::to_string(app);
            for (int w = 0; w < 2; ++w) {
                sim::WindowSpec window;
                window.title = "Window " + std::to_string(w);
                window.frame = {100.0 + 20 * app, 100.0 + 20 * w, 600, 400};
                spec.windows.push_back(window);
            }
            desktop.addApplication(spec);
        }
        for (int p = 0; p < paneCount; ++p) {
            Pane pane;
            pane.id = Uuid::random();
            pane.display = p / 6;
            pane.rect = {(p % 3) / 3.0, ((p / 3) % 2) / 2.0, 1 / 3.0, 0.5};
            pane.app = AppRef{"org.example.App" + std::to_string(p / 2), "App " + std::to_string(p / 2)};
            if (p % 2 == 1)
                pane.titleContains = "window 1";
            pane.stack = paneCount - p;
            layout.panes.push_back(pane);
        }
    }
};

void BM_ApplyTwelvePanes(benchmark::State& state)
{
    Desk desk;
    LayoutEngine engine(desk.desktop.services(), desk.time, desk.time, "en_US", 8);
    for (auto _ : state) {
        std::optional<std::vector<PaneResult>> results;
        spawn(desk.time, engine.apply(desk.layout, seconds(8), seconds(20)),
              [&results](std::vector<PaneResult> r) { results = std::move(r); });
        desk.time.advanceUntil([&results] { return results.has_value(); }, seconds(60));
        if (!results || results->size() != paneCount || results->back().status.kind != PaneStatus::Kind::placed)
            state.SkipWithError("the apply did not place every pane");
        benchmark::DoNotOptimize(results);
        desk.desktop.clearCallLog();
    }
}
BENCHMARK(BM_ApplyTwelvePanes)->Unit(benchmark::kMicrosecond);

void BM_TwelveDirectMoves(benchmark::State& state)
{
    Desk desk;
    const auto screens = screens::all(desk.desktop);
    std::vector<AXWindow> windows;
    for (const auto& app : desk.desktop.runningApplications()) {
        for (auto& window : AXWindow::windows(desk.desktop, app.pid))
            windows.push_back(window);
    }
    for (auto _ : state) {
        for (std::size_t i = 0; i < windows.size(); ++i) {
            const Pane& pane = desk.layout.panes[i];
            const Rect visible = screens[static_cast<std::size_t>(pane.display)].visibleFrame;
            const Rect target = geometry::frameFor(pane.rect, visible, 8);
            // The simulated desktop answers at once, so the writer is done without time passing.
            FrameWriter writer(windows[i], target, visible, 14);
            benchmark::DoNotOptimize(writer.start(desk.time.monotonicNow()));
            while (!writer.step(desk.time.monotonicNow()))
                desk.time.runUntilIdle();
        }
        desk.desktop.clearCallLog();
    }
}
BENCHMARK(BM_TwelveDirectMoves)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
