/*
 * Compares a fraction with a small table and falls back to fixed decimals: 0.33 is 0.0033 from 1/3
 * and becomes "1/3".
 */
#include "ui/settings/shortcuts/fraction_name.h"

#include <array>
#include <charconv>
#include <cmath>
#include <utility>

namespace panefit {

std::string fractionName(double value)
{
    static constexpr std::array<std::pair<double, const char*>, 8> names{{
        {1.0, "1"},
        {1.0 / 2, "1/2"},
        {1.0 / 3, "1/3"},
        {2.0 / 3, "2/3"},
        {1.0 / 4, "1/4"},
        {3.0 / 4, "3/4"},
        {1.0 / 6, "1/6"},
        {5.0 / 6, "5/6"},
    }};
    for (const auto& [fraction, name] : names) {
        if (std::abs(fraction - value) < 0.008)
            return name;
    }
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    // A value too long for the 64 characters, such as 1e70, gives an empty string.
    if (error != std::errc())
        return {};
    return std::string(buffer, end);
}

} // namespace panefit
