// The activity log, read from any bytes, line by line as the log reads it. Each line that decodes
// must encode to one line that decodes to the same entry; a line that does not decode costs only
// itself.

#include "core/activity_entry.h"
#include "core/log_lines.h"
#include "fuzz/fuzz_check.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace panefit;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (std::string_view line : logLines::split(bytes)) {
        FUZZ_CHECK(!line.empty() && line.find('\n') == std::string_view::npos, "a log line is empty or holds a break");
        auto entry = ActivityEntry::decodeLine(line);
        if (!entry)
            continue;
        auto encoded = entry->encodeLine();
        FUZZ_CHECK(encoded.has_value(), "an entry that was read cannot be written");
        FUZZ_CHECK(encoded->find('\n') == std::string::npos, "a written entry spans more than one line");
        auto again = ActivityEntry::decodeLine(*encoded);
        FUZZ_CHECK(again.has_value(), "a written entry does not read back");
        FUZZ_CHECK(*again == *entry, "an entry changed on its way through the log");
        FUZZ_CHECK(again->encodeLine() == encoded, "writing the same entry twice differs");
    }
    return 0;
}
