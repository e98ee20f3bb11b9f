#pragma once

// The short name of a fraction of a display, as the Shortcuts pane and the tour show a
// placement's size: "1/2", "2/3", "1"; a fraction without a name in two decimals ("0.90").

#include <string>

namespace panefit {

// The name of the first of 1, 1/2, 1/3, 2/3, 1/4, 3/4, 1/6, 5/6 that lies less than 0.008 from
// `value`; otherwise `value` with two decimals, whatever the locale ("0.74", "0.60").
std::string fractionName(double value);

} // namespace panefit
