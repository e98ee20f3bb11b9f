// The diagnostics log, from any bytes, pruned by the recorder. Pruning may only drop whole lines
// and NUL bytes (which end a line and are no part of one): what stays is the old lines in their
// order, byte for byte, every line that is not an event at all among them; and a log with nothing
// to drop is left exactly as it was.

#include "core/flight_recorder.h"
#include "core/log_lines.h"
#include "fuzz/fuzz_check.h"
#include "platform/sim/virtual_time.h"
#include "support/temp_home.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

using namespace panefit;

namespace {

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool isObject(std::string_view line) { return nlohmann::json::parse(line, nullptr, false).is_object(); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    testing::TempHome home;
    const std::filesystem::path folder = home.dataHome() / "Panefit";
    std::filesystem::create_directories(folder);
    {
        std::ofstream out(folder / "diagnostics.jsonl", std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    sim::VirtualTime time;
    {
        FlightRecorder recorder(folder, time);
        recorder.prune(30);
        recorder.waitUntilWritten();
    }

    const std::string after = readFile(folder / "diagnostics.jsonl");
    const std::vector<std::string_view> before = logLines::splitText(bytes);
    const std::vector<std::string_view> kept = logLines::split(after);

    std::size_t next = 0;
    for (std::string_view line : kept) {
        while (next < before.size() && before[next] != line) {
            FUZZ_CHECK(isObject(before[next]), "a line that is no event was dropped");
            ++next;
        }
        FUZZ_CHECK(next < before.size(), "a kept line is not one of the old lines, in order");
        ++next;
    }
    for (; next < before.size(); ++next)
        FUZZ_CHECK(isObject(before[next]), "a line that is no event was dropped");
    if (kept.size() == before.size() && bytes.find('\0') == std::string_view::npos)
        FUZZ_CHECK(after == bytes, "a log with nothing to drop was rewritten");
    return 0;
}
