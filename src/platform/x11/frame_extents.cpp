/*
 * Converts between a client window's rectangle and the frame a person sees, using four margins per
 * side held in left, right, top, bottom order.
 */
#include "platform/x11/frame_extents.h"

namespace panefit::x11 {

std::array<std::uint32_t, 4> extentsFrom(const std::vector<std::uint32_t>& property)
{
    constexpr std::uint32_t limit = 4096;
    std::array<std::uint32_t, 4> out{};
    // All four values must be there before one is used, so a short property gives zeros and never
    // a partial set of margins.
    if (property.size() < 4)
        return out;
    for (std::size_t i = 0; i < 4; ++i)
        out[i] = property[i] <= limit ? property[i] : 0;
    return out;
}

Rect visibleFrame(const Rect& client, const FrameExtents& e)
{
    const auto& d = e.decorations;
    const auto& s = e.shadows;
    // Doubles let a shadow outweigh the decoration, where unsigned subtraction would wrap. With
    // decoration 0 and shadow 26 left and right, a client at x 100 and 800 wide shows at x 126,
    // 748 wide.
    double left = double(d[0]) - s[0], right = double(d[1]) - s[1], top = double(d[2]) - s[2],
           bottom = double(d[3]) - s[3];
    return Rect(client.x - left, client.y - top, client.width + left + right, client.height + top + bottom);
}

Rect clientFor(const Rect& frame, const FrameExtents& e)
{
    const auto& d = e.decorations;
    const auto& s = e.shadows;
    double left = double(d[0]) - s[0], right = double(d[1]) - s[1], top = double(d[2]) - s[2],
           bottom = double(d[3]) - s[3];
    return Rect(frame.x + left, frame.y + top, frame.width - left - right, frame.height - top - bottom);
}

std::array<std::uint32_t, 4> measuredExtents(const Rect& client, const Rect& frame)
{
    auto margin = [](double v) { return v > 0 && v <= 4096 ? static_cast<std::uint32_t>(v) : 0u; };
    return {margin(client.minX() - frame.minX()), margin(frame.maxX() - client.maxX()),
            margin(client.minY() - frame.minY()), margin(frame.maxY() - client.maxY())};
}

} // namespace panefit::x11
