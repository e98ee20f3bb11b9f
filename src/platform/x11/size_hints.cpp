/*
 * Reads size hints as a raw array of 32-bit values, where the first holds flag bits saying which
 * of the others count. One function tests an exact size against that array; another turns it into
 * optional limits, on which the fixed-size test and the clamping are built. Arrays under 11 values
 * impose nothing.
 */
#include "platform/x11/size_hints.h"

#include <algorithm>

namespace panefit::x11 {

bool sizeHintsAllow(const std::vector<std::uint32_t>& h, std::int32_t width, std::int32_t height)
{
    if (h.size() < 11)
        return true;
    const std::uint32_t flags = h[0];
    const bool hasMin = flags & 16, hasMax = flags & 32, hasInc = flags & 64, hasAspect = flags & 128;
    // The base size sits at indexes 15 and 16, so a shorter array is read without it even when its
    // flag is set.
    const bool hasBase = h.size() >= 17 && (flags & 256);
    if (hasAspect)
        return false;
    // Capping before the cast keeps huge values from turning negative: 0xffffffff becomes
    // 2147483647.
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
        // With base 10 and step 8, width 650 passes (640 % 8 is 0) and 653 fails (643 % 8 is 3).
        // Testing for a step above 1 also avoids dividing by zero.
        if (incW > 1 && (width - baseW) % incW != 0)
            return false;
        if (incH > 1 && (height - baseH) % incH != 0)
            return false;
    }
    return true;
}

SizeLimits clientSizeLimits(const std::vector<std::uint32_t>& h)
{
    SizeLimits limits;
    if (h.size() < 11)
        return limits;
    const std::uint32_t flags = h[0];
    auto value = [](std::uint32_t v) { return double(std::min<std::uint32_t>(v, 0x7fff)); };
    if ((flags & 16) && (h[5] > 1 || h[6] > 1))
        limits.minimum = Size{value(h[5]), value(h[6])};
    // One side below 0x7fff is enough for a maximum: 32767 x 600 still limits the height.
    if ((flags & 32) && h[7] > 0 && h[8] > 0 && (h[7] < 0x7fff || h[8] < 0x7fff))
        limits.maximum = Size{value(h[7]), value(h[8])};
    // A step of 0 beside a real one is raised to 1, so 0 x 16 becomes 1 x 16.
    if ((flags & 64) && (h[9] > 1 || h[10] > 1))
        limits.steps = Size{std::max(1.0, value(h[9])), std::max(1.0, value(h[10]))};
    return limits;
}

bool fixedSize(const std::vector<std::uint32_t>& h)
{
    const SizeLimits limits = clientSizeLimits(h);
    return limits.minimum && limits.maximum && *limits.minimum == *limits.maximum;
}

std::pair<std::int32_t, std::int32_t> sizeWithinHints(const std::vector<std::uint32_t>& hints, std::int32_t width,
                                                       std::int32_t height)
{
    const SizeLimits limits = clientSizeLimits(hints);
    if (limits.maximum) {
        width = std::min(width, static_cast<std::int32_t>(limits.maximum->width));
        height = std::min(height, static_cast<std::int32_t>(limits.maximum->height));
    }
    // Applied after the maximum so that the minimum has the last word: with maximum 200 and
    // minimum 300, a width of 250 drops to 200, then rises to 300.
    if (limits.minimum) {
        width = std::max(width, static_cast<std::int32_t>(limits.minimum->width));
        height = std::max(height, static_cast<std::int32_t>(limits.minimum->height));
    }
    return {width, height};
}

} // namespace panefit::x11
