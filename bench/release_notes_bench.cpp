// Reading release notes: the largest page allowed, full of items that never close (the case that
// made the pattern search quadratic), beside an ordinary page of the same size.

#include "core/release_notes.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::string page(const std::string& repeated)
{
    std::string html = "<body><h2>Notes</h2>";
    while (html.size() + repeated.size() < panefit::ReleaseNotes::maximumPageBytes)
        html += repeated;
    return html;
}

void unclosedItems(benchmark::State& state)
{
    const std::string html = page("<li>item <b>");
    for (auto _ : state)
        benchmark::DoNotOptimize(panefit::ReleaseNotes::read(html));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * html.size()));
}
BENCHMARK(unclosedItems)->Unit(benchmark::kMillisecond);

void ordinaryItems(benchmark::State& state)
{
    const std::string html = page("<li>A <b>bold</b> change &amp; more</li>\n");
    for (auto _ : state)
        benchmark::DoNotOptimize(panefit::ReleaseNotes::read(html));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * html.size()));
}
BENCHMARK(ordinaryItems)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
