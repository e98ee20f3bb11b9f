#pragma once

// The contrast ratio of two colours as WCAG 2 defines it, for tests that hold type to 4.5:1.

#include <QColor>

#include <algorithm>
#include <cmath>

namespace panefit::testing {

// From 1 (the same luminance) to 21 (black on white); translucent colours are taken as opaque.
inline double contrastRatio(const QColor& a, const QColor& b)
{
    const auto luminance = [](const QColor& c) {
        const auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace panefit::testing
