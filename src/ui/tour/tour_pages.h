#pragma once

// The content of each tour page, built afresh from the model whenever the page is shown or
// something it reads changes. Each builder returns a new widget named "tour.page.<raw name>".

#include "ui/tour/tour_environment.h"
#include "ui/tour/tour_page.h"

#include <QFont>
#include <QWidget>

namespace panefit {

// The heavy condensed face of the tour's titles at a whole pixel size, tracked.
QFont tourTitleFont(int pixelSize, double tracking);

QWidget* buildTourPage(TourPage page, TourEnvironment& env, QWidget* parent = nullptr);

QWidget* welcomePage(TourEnvironment& env, QWidget* parent);
QWidget* permissionPage(TourEnvironment& env, QWidget* parent);
QWidget* alsoRunningPage(TourEnvironment& env, QWidget* parent);
QWidget* shortcutsPage(TourEnvironment& env, QWidget* parent);
QWidget* layoutsPage(TourEnvironment& env, QWidget* parent);

// The placements the shortcuts page lists, in its order.
const std::vector<Placement>& tourShortcutPlacements();

} // namespace panefit
