/*
 * Turns the results of an apply into report lines, and window measures into text. Both number
 * formats share one helper that prints a 64-bit integer; they differ in what they do to the value
 * first. The icon and the sentence for a status come from two separate switches, so a new kind
 * needs a case in both.
 */
#include "model/apply_report_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace panefit {

namespace {

// A whole number in plain digits; "–" for NaN and for what lies at or beyond ±2^63, the first
// values that no longer fit.
std::string wholeText(double whole)
{
    // Written as a negated "less than" because comparisons with NaN are false; the cast below is
    // undefined for NaN and for values out of range.
    if (!(std::fabs(whole) < 9223372036854775808.0))
        return "\u2013";
    // The longest 64-bit value takes 20 characters with its sign, so to_chars has room and its
    // error code needs no check.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<std::int64_t>(whole));
    return std::string(buffer, result.ptr);
}

} // namespace

// Cuts instead of rounding: 1279.9 gives "1279".
std::string reportLength(double length) { return wholeText(std::trunc(std::fabs(length))); }

std::string reportFrame(const Rect& frame)
{
    // Keeps the sign, unlike reportLength: -100.5 gives "-101".
    auto points = [](double value) { return wholeText(std::round(value)); };
    return points(frame.x) + "," + points(frame.y) + " " + points(frame.width) + "\u00D7" + points(frame.height);
}

std::string applyReportText(const PaneStatus& status)
{
    using Kind = PaneStatus::Kind;
    switch (status.kind) {
    case Kind::placed: {
        std::string text = "placed";
        if (!status.windowTitle.empty())
            text += " \u201C" + status.windowTitle + "\u201D";
        return text + " at " + reportLength(status.frame.width) + "\u00D7" + reportLength(status.frame.height);
    }
    case Kind::refused: return "refused: " + status.message;
    case Kind::empty: return "";
    case Kind::displayMissing: return "its display is not connected";
    case Kind::notInstalled: return "is not installed on this computer";
    case Kind::notRunning: return "is not running (opening it is off for this pane)";
    case Kind::launched: return "was opened, and still had no window after 20 seconds";
    case Kind::noWindow: return "is running but has no window to place";
    }
    return "";
}

std::vector<ApplyReportLine> applyReportLines(const std::vector<PaneResult>& results)
{
    using Kind = PaneStatus::Kind;
    std::vector<ApplyReportLine> lines;
    for (const PaneResult& result : results) {
        ReportIcon icon = ReportIcon::warning;
        switch (result.status.kind) {
        // This continues the for loop, not the switch, so no line is added.
        case Kind::empty: continue;
        case Kind::placed: icon = ReportIcon::placed; break;
        case Kind::refused: icon = ReportIcon::refused; break;
        case Kind::launched: icon = ReportIcon::waiting; break;
        case Kind::displayMissing:
        case Kind::notInstalled:
        case Kind::notRunning:
        case Kind::noWindow: icon = ReportIcon::warning; break;
        }
        lines.push_back(ApplyReportLine{icon, result.appName(), applyReportText(result.status)});
    }
    return lines;
}

} // namespace panefit
