// What the data folder costs: loading and saving the settings and a document of 500 layouts,
// appending 10,000 activity entries, pruning an activity log of 100,000 lines and reading the
// newest 300 entries of a 1,000-line and a 100,000-line log. Beside each save, a plain write of the same bytes (no sync, no rename) shows what
// safety adds.

#include "core/activity_log.h"
#include "core/layout_store.h"
#include "core/settings_store.h"
#include "platform/sim/virtual_time.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace panefit {
namespace {

// A fresh folder under the system's temporary folder, removed afterwards.
class ScratchFolder {
public:
    ScratchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "panefit-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("no temporary folder");
        m_path = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

void plainWrite(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<WindowLayout> manyLayouts(std::size_t count)
{
    std::vector<WindowLayout> layouts;
    for (std::size_t i = 0; i < count; ++i) {
        WindowLayout l;
        l.id = Uuid::random();
        l.name = "Layout " + std::to_string(i);
        l.displays = {DisplayKey{"Built-in", 1512, 982}, DisplayKey{"DELL U2720Q", 2560, 1440}};
        for (int p = 0; p < 4; ++p) {
            Pane pane;
            pane.id = Uuid::random();
            pane.display = p % 2;
            pane.rect = {0.5 * (p / 2), 0, 0.5, 1};
            pane.app = AppRef{"org.gnome.Terminal", "Terminal"};
            pane.titleContains = "project " + std::to_string(p);
            pane.stack = p;
            l.panes.push_back(pane);
        }
        l.created = WallTime{std::chrono::seconds{1765337588}};
        layouts.push_back(std::move(l));
    }
    return layouts;
}

ActivityEntry entryAt(WallTime date, int i)
{
    return ActivityEntry::placedPane("Work", "Terminal", "window " + std::to_string(i), "Built-in",
                                     Rect(10, 20, 800, 600), Rect(0, 25, 756, 957), date);
}

void BM_SettingsSave(benchmark::State& state)
{
    ScratchFolder folder;
    sim::VirtualTime time;
    SettingsStore store(folder.path(), time, "UTC");
    Settings settings;
    for (auto _ : state)
        benchmark::DoNotOptimize(store.save(settings));
}
BENCHMARK(BM_SettingsSave);

void BM_SettingsPlainWrite(benchmark::State& state)
{
    ScratchFolder folder;
    std::string bytes = Settings{}.toJson().dump(2) + "\n";
    for (auto _ : state)
        plainWrite(folder.path() / "settings.json", bytes);
}
BENCHMARK(BM_SettingsPlainWrite);

void BM_SettingsLoad(benchmark::State& state)
{
    ScratchFolder folder;
    sim::VirtualTime time;
    SettingsStore store(folder.path(), time, "UTC");
    store.save(Settings{});
    for (auto _ : state)
        benchmark::DoNotOptimize(store.loadKeepingUnreadable());
}
BENCHMARK(BM_SettingsLoad);

void BM_LayoutsSave500(benchmark::State& state)
{
    ScratchFolder folder;
    sim::VirtualTime time;
    LayoutStore store(folder.path(), time, "UTC");
    std::vector<WindowLayout> layouts = manyLayouts(500);
    for (auto _ : state)
        benchmark::DoNotOptimize(store.save(layouts));
}
BENCHMARK(BM_LayoutsSave500)->Unit(benchmark::kMillisecond);

void BM_LayoutsPlainWrite500(benchmark::State& state)
{
    ScratchFolder folder;
    std::string bytes = encodeLayouts(manyLayouts(500)).text;
    for (auto _ : state)
        plainWrite(folder.path() / "layouts.json", bytes);
}
BENCHMARK(BM_LayoutsPlainWrite500)->Unit(benchmark::kMillisecond);

void BM_LayoutsLoad500(benchmark::State& state)
{
    ScratchFolder folder;
    sim::VirtualTime time;
    LayoutStore store(folder.path(), time, "UTC");
    store.save(manyLayouts(500));
    for (auto _ : state)
        benchmark::DoNotOptimize(store.loadKeepingUnreadable());
}
BENCHMARK(BM_LayoutsLoad500)->Unit(benchmark::kMillisecond);

void BM_ActivityAppend10000(benchmark::State& state)
{
    ScratchFolder folder;
    sim::VirtualTime time;
    ActivityLog log(folder.path(), time);
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(log.url());
        state.ResumeTiming();
        for (int i = 0; i < 10000; ++i)
            log.append(entryAt(time.now(), i));
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_ActivityAppend10000)->Unit(benchmark::kMillisecond);

void BM_ActivityPrune100000(benchmark::State& state)
{
    ScratchFolder folder;
    sim::VirtualTime time;
    ActivityLog log(folder.path(), time);
    // Half the lines are older than the cutoff.
    std::string text;
    for (int i = 0; i < 100000; ++i) {
        WallTime date = time.now() - std::chrono::hours(24 * (i < 50000 ? 40 : 1));
        text += *entryAt(date, i).encodeLine();
        text += '\n';
    }
    for (auto _ : state) {
        state.PauseTiming();
        plainWrite(log.url(), text);
        state.ResumeTiming();
        log.prune(30);
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_ActivityPrune100000)->Unit(benchmark::kMillisecond);

// What the activity list costs after every move, on a short log and on one as long as pruning
// allows, side by side: reading from the end, the two should cost about the same.
void BM_ActivityRecent300(benchmark::State& state)
{
    ScratchFolder folder;
    sim::VirtualTime time;
    ActivityLog log(folder.path(), time);
    std::string text;
    const auto lines = static_cast<int>(state.range(0));
    for (int i = 0; i < lines; ++i) {
        text += *entryAt(time.now(), i).encodeLine();
        text += '\n';
    }
    plainWrite(log.url(), text);
    for (auto _ : state)
        benchmark::DoNotOptimize(log.recent(300));
    state.counters["lines"] = lines;
}
BENCHMARK(BM_ActivityRecent300)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace panefit

BENCHMARK_MAIN();
