// Reading and writing a layouts document of 500 layouts, as the store does at start and after
// every change of a layout. Compare the figures between changes; the bare parse and dump of the
// same text stand beside them as the floor that nlohmann/json itself sets.

#include "engine/window_layout.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace panefit;

namespace {

// Builds the input that all three benchmarks share: 500 layouts of six panes each, held in memory.
// The encode benchmark writes them over and over, while the other two encode them once before
// their loops and then work on that text, so building the input is never part of a figure. Ids are
// random, so the text differs from one run to the next; the other fields follow from the loop
// indexes.
std::vector<WindowLayout> fiveHundredLayouts()
{
    std::vector<WindowLayout> layouts;
    for (int i = 0; i < 500; ++i) {
        WindowLayout l;
        l.id = Uuid::random();
        l.name = "Layout " + std::to_string(i);
        l.displays = {{"Built-in Retina Display", 1512, 982}, {"DELL U2720Q", 2560, 1440}};
        l.applyOnConnect = i % 2 == 0;
        // Layouts 0, 3, 6 and so on get a shortcut. Key codes repeat, as 0 and 150 both give 0,
        // and the decode check still expects no problems.
        if (i % 3 == 0)
            l.shortcut = KeyCombo(static_cast<std::uint16_t>(i % 50), KeyCombo::control | KeyCombo::option);
        l.created = WallTime{std::chrono::seconds{1772355600 + i}};
        for (int p = 0; p < 6; ++p) {
            Pane pane;
            pane.id = Uuid::random();
            pane.display = p % 2;
            // Integer division puts panes in pairs: 2 and 3 both start at 1/3, one on each
            // display, so each display has three full-height columns.
            pane.rect = {(p / 2) / 3.0, 0, 1 / 3.0, 1};
            // Pane 5 keeps no application, so the codec also meets an absent one.
            if (p != 5)
                pane.app = AppRef{"org.example.App" + std::to_string(p), "App " + std::to_string(p)};
            if (p == 1)
                pane.titleContains = "Inbox";
            pane.stack = p;
            l.panes.push_back(pane);
        }
        layouts.push_back(std::move(l));
    }
    return layouts;
}

void encodeDocument(benchmark::State& state)
{
    const auto layouts = fiveHundredLayouts();
    std::size_t bytes = 0;
    for (auto _ : state) {
        EncodedDocument encoded = encodeLayouts(layouts);
        bytes = encoded.text.size();
        benchmark::DoNotOptimize(encoded);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(encodeDocument)->Unit(benchmark::kMillisecond);

void decodeDocument(benchmark::State& state)
{
    const std::string text = encodeLayouts(fiveHundredLayouts()).text;
    // A fixed time, equal to the creation time of layout 0, keeps the real clock out of the input.
    const WallTime now{std::chrono::seconds{1772355600}};
    for (auto _ : state) {
        auto decoded = decodeLayouts(text, now);
        // A result that lost layouts or met problems must not pass as a timing.
        if (!decoded || decoded->layouts.size() != 500 || decoded->problems != 0)
            state.SkipWithError("the document did not read back cleanly");
        benchmark::DoNotOptimize(decoded);
    }
}
BENCHMARK(decodeDocument)->Unit(benchmark::kMillisecond);

void bareParseAndDump(benchmark::State& state)
{
    const std::string text = encodeLayouts(fiveHundredLayouts()).text;
    // Parse and dump are timed together, so this one figure stands against decode and encode added
    // up.
    for (auto _ : state) {
        auto document = nlohmann::json::parse(text);
        std::string again = document.dump(2);
        benchmark::DoNotOptimize(again);
    }
}
BENCHMARK(bareParseAndDump)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
