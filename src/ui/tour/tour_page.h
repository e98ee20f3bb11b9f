#pragma once

// The pages of the welcome tour and the words that depend on what runs: which pages a showing
// has, where it starts, and the also-running page's headline and note. Pure functions, so every
// rule is tested without a window.

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace panefit {

// In the order the tour shows them; the raw values are the positions in a five-page tour.
enum class TourPage { welcome = 0, accessibility = 1, alsoRunning = 2, shortcuts = 3, layouts = 4 };

namespace tourPage {

// The page of a raw value 0...4; nothing outside.
std::optional<TourPage> fromRawValue(int rawValue);
// What a step dot is called for assistive technology ("Also Running").
QString stepName(TourPage page);
// The masthead's upper line ("ALSO RUNNING").
QString kicker(TourPage page);

// Every page in order; the also-running page only while another window manager runs.
std::vector<TourPage> pagesFor(bool othersRunning);
// The start page as a position in a list of `count` pages: below 0 the first, beyond the end the
// last (an empty list gives 0).
int clampedStart(int startPage, std::size_t count);

// "Continue Anyway" on the permission page while the permission is missing, else "Continue".
QString nextTitle(TourPage page, bool trusted);

// Whether a name among the running window managers begins with "Rectangle" (Rectangle Pro too).
bool runningRectangle(const QStringList& names);
// "Rectangle is running", "Rectangle and SizeUp are running"; empty for no names.
QString alsoRunningHeadline(const QStringList& names);
// Why two window managers clash, then a word on SizeUp's or Rectangle's keys when one runs (SizeUp
// first, as Panefit starts with its keys).
QString alsoRunningNote(const QStringList& names);

} // namespace tourPage

} // namespace panefit
