// What the data folder costs: loading and saving the settings and a document of 500 layouts,
// appending 10,000 activity entries, pruning an activity log of 100,000 lines (and how long the
// event loop pauses meanwhile) and reading the newest 300 entries of a 1,000-line and a
// 100,000-line log. Beside each save, a plain write of the same bytes (no sync, no rename) shows
// what safety adds.

#include "core/activity_log.h"
#include "core/layout_store.h"
#include "core/settings_store.h"
#include "platform/sim/virtual_time.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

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

// An activity log's text of `count` entries, one a line, the i-th dated `dateOf(i)`.
template <typename DateOf>
std::string logText(int count, DateOf dateOf)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += *entryAt(dateOf(i), i).encodeLine();
        text += '\n';
    }
    return text;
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
    const std::string text =
        logText(100000, [&](int i) { return time.now() - std::chrono::hours(24 * (i < 50000 ? 40 : 1)); });
    for (auto _ : state) {
        state.PauseTiming();
        plainWrite(log.url(), text);
        state.ResumeTiming();
        log.prune(30);
        log.waitUntilPruned();
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
// Its work runs on the log's worker: only the time that passes tells its cost.
BENCHMARK(BM_ActivityPrune100000)->UseRealTime()->Unit(benchmark::kMillisecond);

using Steady = std::chrono::steady_clock;

// How the loop fares beside the prune, or alone: the longest the benchmark's thread was busy at
// once, which is how long a hot key or a link could have waited, beside the median turn (what a
// turn costs anyway), and the turns made.
struct LoopTurns {
    Steady::duration longest{0};
    std::vector<Steady::duration> turns;

    // One turn of the loop as a reported move makes it: an entry appended, the newest 300 read.
    void turn(ActivityLog& log, sim::VirtualTime& time)
    {
        const Steady::time_point start = Steady::now();
        log.append(entryAt(time.now(), static_cast<int>(turns.size())));
        benchmark::DoNotOptimize(log.recent(300));
        turns.push_back(Steady::now() - start);
        longest = std::max(longest, turns.back());
    }
    void report(benchmark::State& state)
    {
        auto milliseconds = [](Steady::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
        std::nth_element(turns.begin(), turns.begin() + static_cast<long>(turns.size() / 2), turns.end());
        state.counters["longest_pause_ms"] = milliseconds(longest);
        state.counters["median_turn_ms"] = turns.empty() ? 0.0 : milliseconds(turns[turns.size() / 2]);
        state.counters["turns"] =
            benchmark::Counter(static_cast<double>(turns.size()), benchmark::Counter::kAvgIterations);
    }
};

// Far more often than moves come.
constexpr auto turnPeriod = std::chrono::milliseconds(5);

// The housekeeping prune as the event loop sees it, on 100,000 entries of the last day (nothing
// to drop, so nothing is written) and behind 1,000 past the month (dropped: the log is written
// again). The benchmark's thread hands the prune over, then turns like the loop every 5 ms until
// the prune is done. Timed: from the hand-over until then; the hand-over counts as a turn.
void BM_ActivityPruneBesideTheLoop(benchmark::State& state)
{
    ScratchFolder folder;
    sim::VirtualTime time;
    ActivityLog log(folder.path(), time);
    const auto old = static_cast<int>(state.range(0));
    const std::string text = logText(old + 100000, [&](int i) {
        return time.now() - (i < old ? std::chrono::hours(24 * 40) : std::chrono::hours(20));
    });
    LoopTurns loop;
    for (auto _ : state) {
        plainWrite(log.url(), text);
        const Steady::time_point start = Steady::now();
        log.prune(30);
        loop.longest = std::max(loop.longest, Steady::now() - start);
        std::atomic<bool> done{false};
        Steady::time_point end;
        std::thread waiter([&] {
            log.waitUntilPruned();
            end = Steady::now();
            done = true;
        });
        while (!done) {
            loop.turn(log, time);
            std::this_thread::sleep_for(turnPeriod);
        }
        waiter.join();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    loop.report(state);
    state.counters["old_lines"] = old;
}
BENCHMARK(BM_ActivityPruneBesideTheLoop)->Arg(0)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);

// The peer: the same turns on a log of 100,000 lines with no prune running, for about a second.
void BM_ActivityLoopAlone(benchmark::State& state)
{
    ScratchFolder folder;
    sim::VirtualTime time;
    ActivityLog log(folder.path(), time);
    plainWrite(log.url(), logText(100000, [&](int) { return time.now() - std::chrono::hours(20); }));
    LoopTurns loop;
    for (auto _ : state) {
        for (int i = 0; i < 150; ++i) {
            loop.turn(log, time);
            std::this_thread::sleep_for(turnPeriod);
        }
    }
    loop.report(state);
}
BENCHMARK(BM_ActivityLoopAlone)->Iterations(1)->Unit(benchmark::kMillisecond);

// What the activity list costs after every move, on a short log and on one as long as pruning
// allows, side by side: reading from the end, the two should cost about the same.
void BM_ActivityRecent300(benchmark::State& state)
{
    ScratchFolder folder;
    sim::VirtualTime time;
    ActivityLog log(folder.path(), time);
    const auto lines = static_cast<int>(state.range(0));
    plainWrite(log.url(), logText(lines, [&](int) { return time.now(); }));
    for (auto _ : state)
        benchmark::DoNotOptimize(log.recent(300));
    state.counters["lines"] = lines;
}
BENCHMARK(BM_ActivityRecent300)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace panefit

BENCHMARK_MAIN();
