#pragma once

// What the update window says at each stage, and how tall it is: plain functions of the session,
// so the sheet and its tests agree on every word.

#include "model/update_session.h"

#include <QString>

#include <chrono>
#include <cstdint>

namespace panefit::ui::updateSheet {

// The site that serves the feed and the release-notes pages.
inline constexpr const char* siteHost = "panefit.marrowkit.com";

inline constexpr int width = 600;
inline constexpr int firstHeight = 540;
// A shown sheet eases to a new stage's height over this long; its window follows.
inline constexpr std::chrono::milliseconds heightChange{180};

QString kicker(const UpdateSession& session);
// As written; the sheet shows it in capitals (see displayTitle).
QString title(const UpdateSession& session);
// The title in capitals, except that a leading "v" stays lower case.
QString displayTitle(const QString& title);
// "Released Mar 5, 2026" (New York's calendar day), only while an offer is on show; empty otherwise.
QString releaseLine(const UpdateSession& session);
QString progressKicker(const UpdateSession& session);
QString progressLine(const UpdateSession& session);
// "1.2 MB" from bytes in decimal megabytes: one decimal, a point, C rounding, whatever the locale.
QString megabytes(std::uint64_t bytes);
// The bar's value: the fraction clamped to 0...1; nothing (an indeterminate bar) without one or for
// a value that is not a number.
std::optional<double> barValue(const UpdateSession& session);
// The sheet's height in pixels for the session's stage and notes.
int height(const UpdateSession& session);

} // namespace panefit::ui::updateSheet
