#pragma once

// Numbers of the settings file and the activity log written as whole numbers for people: the
// fraction dropped (toward zero). A hand-edited file can hold any double, so the value is held to
// the range of an int first (casting 1e300 would be undefined) and a value that is not a number
// reads 0.

#include <QString>

namespace panefit {

int wholeNumber(double value);
// "12 px" for a gap or step of 12.0; "7 px" for 7.9: gaps and steps are pixels on the desktop.
QString pixelsText(double value);

} // namespace panefit
