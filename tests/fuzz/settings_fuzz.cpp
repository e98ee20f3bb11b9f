// The settings document, read from any bytes. Whatever reads must be writable, and what is
// written must read back with no repairs to the same settings.

#include "core/settings.h"
#include "fuzz/fuzz_check.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace panefit;
using nlohmann::json;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const json document = json::parse(text, nullptr, false);
    if (document.is_discarded())
        return 0;

    DecodeProblems problems;
    auto settings = Settings::fromJson(document, Decoder{&problems});
    FUZZ_CHECK(settings.has_value() == document.is_object(), "only a JSON object is a settings document");
    if (!settings)
        return 0;
    FUZZ_CHECK(!settings->encodingProblem(), "settings that were read cannot be written");

    // As the store writes it.
    const std::string written = settings->toJson().dump(2, ' ', false, json::error_handler_t::replace);
    const json reread = json::parse(written, nullptr, false);
    FUZZ_CHECK(reread.is_object(), "written settings are not a JSON object");
    DecodeProblems againProblems;
    auto again = Settings::fromJson(reread, Decoder{&againProblems});
    FUZZ_CHECK(again.has_value(), "written settings do not read back");
    FUZZ_CHECK(againProblems.count == 0, "written settings need repairs when read back");
    FUZZ_CHECK(*again == *settings, "settings changed on their way through the file");
    return 0;
}
