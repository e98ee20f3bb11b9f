// Typed column or row fractions, from any text, on their way into a layout. When the text gives
// fractions, each is a finite number above zero and together they make the whole; the display
// split by them has one pane per fraction, none empty, NaN or outside the display, and the layout
// can be saved.

#include "engine/window_layout.h"
#include "fuzz/fuzz_check.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace panefit;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto fractions = WindowLayout::parseFractions(text);
    if (!fractions)
        return 0;
    FUZZ_CHECK(!fractions->empty(), "fractions given, but none");
    double sum = 0;
    for (double f : *fractions) {
        FUZZ_CHECK(std::isfinite(f) && f > 0 && f <= 1, "a fraction outside (0, 1]");
        sum += f;
    }
    FUZZ_CHECK(std::abs(sum - 1) < 1e-9, "the fractions do not add up to the whole");

    const UuidSource ids = fuzz::countingUuids(1);
    WindowLayout layout;
    layout.displays = {DisplayKey{"Built-in", 1512, 982}};
    layout.panes = {Pane::fresh(0, UnitRect{0, 0, 1, 1}, ids)};
    const bool vertical = size % 2 == 0;
    layout.setSplit(0, *fractions, vertical, ids);
    FUZZ_CHECK(layout.panes.size() == fractions->size(), "the split does not give one pane per fraction");
    for (const Pane& p : layout.panes) {
        const double start = vertical ? p.rect.x : p.rect.y;
        const double length = vertical ? p.rect.w : p.rect.h;
        FUZZ_CHECK(std::isfinite(start) && std::isfinite(length), "a split pane is not finite");
        FUZZ_CHECK(length > 0 && start >= 0 && start + length <= 1 + 1e-9, "a split pane is empty or sticks out");
    }
    FUZZ_CHECK(encodeLayouts({layout}).ok(), "a split layout cannot be saved");
    return 0;
}
