// The layouts document, read from any bytes. Whatever reads must write without an error, read
// back with no repairs to the same layouts, and write again to the same text: otherwise a saved
// file would be copied aside as damaged at the next start, or change with every save.

#include "engine/window_layout.h"
#include "fuzz/fuzz_check.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace panefit;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const WallTime readingTime{std::chrono::seconds{1772355600}};

    auto decoded = decodeLayouts(text, readingTime, fuzz::countingUuids(1));
    if (!decoded)
        return 0;
    FUZZ_CHECK(decoded->problems >= 0, "a negative problem count");

    const EncodedDocument encoded = encodeLayouts(decoded->layouts);
    FUZZ_CHECK(encoded.ok(), "layouts that were read cannot be written");

    auto again = decodeLayouts(encoded.text, readingTime + std::chrono::hours(1), fuzz::countingUuids(2));
    FUZZ_CHECK(again.has_value(), "a written document does not read back");
    FUZZ_CHECK(again->problems == 0, "a written document needs repairs when read back");
    FUZZ_CHECK(again->layouts == decoded->layouts, "layouts changed on their way through the file");
    FUZZ_CHECK(encodeLayouts(again->layouts).text == encoded.text, "writing the same layouts twice differs");
    return 0;
}
