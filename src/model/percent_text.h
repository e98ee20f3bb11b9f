#pragma once

// The text of the editor's percent and size fields: a fraction of a display shown as a whole
// percent, and a typed percent read back as a fraction. Read the same in every locale.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace panefit {

// The fraction times 100, rounded to a whole number with halves away from zero ("13" for
// 0.125); "–" for a value that is not a finite number of a size a percent can show.
std::string percentText(double fraction);

// A pane's width and height as whole percents: "50% × 100%".
std::string sizeText(double width, double height);

// The typed text as a fraction of the display, clamped to 0...1: a decimal number in the C locale
// (optional sign, "." as the decimal point, optional exponent; hexadecimal and infinity forms
// too). With `percentSigns` every "%" is dropped first. Nothing for text that is not wholly such
// a number (blanks, commas, empty text) and for not-a-number, which no pane may hold.
std::optional<double> readPercent(std::string_view text, bool percentSigns);

// What a box shows after a commit of `typed` that left its value as it was (`before`, `after`):
// the value's text when the host held it away from what was typed (a width already at its least,
// "-3" typed), so the box says what the pane keeps; nothing when the value changed, or when the
// host took the typed value as it stands ("50.0" over 50 % stays as typed).
std::optional<std::string> heldText(std::optional<double> before, std::optional<double> after, double typed);

// A field's Return: reads `text`, hands the fraction to `commit` (which updates `value` through
// the host) and returns heldText of the value before and after; nothing for unreadable text or
// without a host.
std::optional<std::string> submitPercent(std::string_view text, bool percentSigns,
                                         const std::function<void(double)>& commit,
                                         const std::optional<double>& value);

// The smallest width or height a typed size gives a pane: a smaller tile could not be clicked
// again, and applying it would place a window with no size.
inline constexpr double smallestPaneSize = 0.05;

} // namespace panefit
