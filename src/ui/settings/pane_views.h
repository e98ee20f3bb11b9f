#pragma once

// The view each settings pane shows, built anew every time its pane comes on show (so its own
// state, polls and timers end with it). A pane's view is one case of makePaneView.

#include "ui/settings/settings_environment.h"

class QWidget;

namespace panefit {

QWidget* makePaneView(SettingsPane pane, SettingsEnvironment& env, QWidget* parent);

} // namespace panefit
