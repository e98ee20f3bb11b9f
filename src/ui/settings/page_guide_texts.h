#pragma once

// What the page guide says about each settings pane: a few short instructions and the panes it
// links to. Nothing else shows these.

#include "model/settings_pane.h"

#include <string_view>
#include <vector>

namespace panefit::pageGuide {

// The instructions for the pane, in order.
std::vector<std::string_view> instructions(SettingsPane pane);
// The panes the guide links to, in order.
std::vector<SettingsPane> related(SettingsPane pane);

} // namespace panefit::pageGuide
