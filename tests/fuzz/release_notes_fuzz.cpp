// Release notes, read from any bytes a web server may send. Reading never fails and never hangs;
// what it gives is valid UTF-8, one line per heading and item (items trimmed), with no bold
// markers in headings and no empty heading-and-items section.

#include "core/release_notes.h"
#include "engine/text.h"
#include "fuzz/fuzz_check.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace panefit;

namespace {

bool oneLine(std::string_view s)
{
    return text::validUtf8(s) == s && s.find('\n') == std::string_view::npos && s.find('\r') == std::string_view::npos;
}

// Items are trimmed; a heading may keep a blank where a bold marker stood at its end.
bool trimmed(std::string_view s) { return s.empty() || (s.front() != ' ' && s.back() != ' '); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const auto& sections : {ReleaseNotes::read(bytes), ReleaseNotes::parse(text::validUtf8(bytes))}) {
        for (const ReleaseNotes::Section& section : sections) {
            FUZZ_CHECK(!section.heading.empty() || !section.items.empty(), "an empty section");
            FUZZ_CHECK(oneLine(section.heading), "a heading that is not one line of UTF-8");
            FUZZ_CHECK(section.heading.find("**") == std::string::npos, "bold markers in a heading");
            for (const std::string& item : section.items) {
                FUZZ_CHECK(!item.empty(), "an empty item");
                FUZZ_CHECK(oneLine(item) && trimmed(item), "an item that is not one trimmed line of UTF-8");
            }
        }
    }
    return 0;
}
