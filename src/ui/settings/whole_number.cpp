/*
 * Converts a double to an int for display, whatever its value.
 */
#include "ui/settings/whole_number.h"

#include <cmath>
#include <limits>

namespace panefit {

// Casting NaN or an out-of-range double to int is undefined, hence the checks first; fractions
// drop towards zero, -3.7 giving -3.
int wholeNumber(double value)
{
    if (std::isnan(value))
        return 0;
    constexpr double lo = std::numeric_limits<int>::min();
    constexpr double hi = std::numeric_limits<int>::max();
    if (value <= lo)
        return std::numeric_limits<int>::min();
    if (value >= hi)
        return std::numeric_limits<int>::max();
    return static_cast<int>(std::trunc(value));
}

QString pixelsText(double value) { return QString::number(wholeNumber(value)) + QStringLiteral(" px"); }

} // namespace panefit
