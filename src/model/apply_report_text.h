#pragma once

// What the report of a layout's last apply says about each pane: a sentence per status, read
// after the application's name ("Mail" + " " + "placed “Inbox” at 1280×800"), and the icon
// that goes in front of it. Pure text, no localisation.

#include "engine/layout_engine.h"

#include <string>
#include <vector>

namespace panefit {

// The icon in front of a report line; the view picks symbol and colour from it.
enum class ReportIcon {
    placed,  // a check mark in the accent colour
    refused, // a stop sign in the error colour
    waiting, // an hourglass, muted: launched, and no window yet
    warning, // a warning triangle in the accent colour: nothing was tried
};

struct ApplyReportLine {
    ReportIcon icon = ReportIcon::warning;
    std::string appName; // the pane's application, or "empty"
    std::string sentence;

    friend bool operator==(const ApplyReportLine&, const ApplyReportLine&) = default;
};

// The sentence for one status; empty for an empty pane.
std::string applyReportText(const PaneStatus& status);

// One line per result that had something to do (empty panes leave no line), in result order;
// results about the same application stay separate lines.
std::vector<ApplyReportLine> applyReportLines(const std::vector<PaneResult>& results);

// A window's width or height as the report writes it: its absolute value cut to a whole number,
// in plain digits; "–" when it is not finite or too large to be a whole number of points.
std::string reportLength(double length);

// A window's frame as the diagnostics give it, each value rounded to a whole number of points
// (halves away from zero): "100,80 800×600"; "–" for a value no whole number shows.
std::string reportFrame(const Rect& frame);

} // namespace panefit
