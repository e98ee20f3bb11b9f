/*
 * Prints a shortcut's holder as its kind followed by the placement or layout id.
 */
#include "model/shortcut_owner.h"

namespace panefit {

std::ostream& operator<<(std::ostream& os, const ShortcutOwner& owner)
{
    if (owner.isPlacement())
        return os << "placement(" << owner.placementValue() << ")";
    return os << "layout(" << owner.layoutID() << ")";
}

} // namespace panefit
