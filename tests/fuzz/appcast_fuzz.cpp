// Update feeds, read from any bytes a server may send. Reading never fails loudly; every item it
// keeps has a version to compare and an archive address.

#include "fuzz/fuzz_check.h"
#include "updater/appcast.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace panefit;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string why;
    const auto appcast = parseAppcast(std::string_view(reinterpret_cast<const char*>(data), size), &why);
    if (!appcast) {
        FUZZ_CHECK(!why.empty(), "a refused feed without a reason");
        return 0;
    }
    for (const AppcastItem& item : appcast->items) {
        FUZZ_CHECK(!item.versionString.empty(), "an item without a version");
        FUZZ_CHECK(!item.displayVersionString.empty(), "an item without a version to show");
        FUZZ_CHECK(!item.archiveURL.empty(), "an item without an archive");
    }
    return 0;
}
