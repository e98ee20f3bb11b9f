#pragma once

// The contrast ratio of two colours as WCAG 2 defines it, for tests that hold type to 4.5:1 and
// focus rings to 3:1.

#include "ui/kit/tokens.h"

namespace panefit::testing {

using ui::contrastRatio;

} // namespace panefit::testing
