#include "platform/x11/size_hints.h"

#include <algorithm>

namespace panefit::x11 {

bool sizeHintsAllow(const std::vector<std::uint32_t>& h, std::int32_t width, std::int32_t height)
{
    if (h.size() < 11)
        return true;
    const std::uint32_t flags = h[0];
    const bool hasMin = flags & 16, hasMax = flags & 32, hasInc = flags & 64, hasAspect = flags & 128;
    const bool hasBase = h.size() >= 17 && (flags & 256);
    if (hasAspect)
        return false;
    auto value = [](std::uint32_t v) { return static_cast<std::int32_t>(std::min<std::uint32_t>(v, 0x7fffffff)); };
    if (hasMin && (width < value(h[5]) || height < value(h[6])))
        return false;
    if (hasMax && h[7] > 0 && h[8] > 0 && (width > value(h[7]) || height > value(h[8])))
        return false;
    if (hasInc) {
        // Steps count from the base size, which defaults to the minimum.
        std::int32_t baseW = hasBase ? value(h[15]) : hasMin ? value(h[5]) : 0;
        std::int32_t baseH = hasBase ? value(h[16]) : hasMin ? value(h[6]) : 0;
        std::int32_t incW = value(h[9]), incH = value(h[10]);
        if (incW > 1 && (width - baseW) % incW != 0)
            return false;
        if (incH > 1 && (height - baseH) % incH != 0)
            return false;
    }
    return true;
}

} // namespace panefit::x11
