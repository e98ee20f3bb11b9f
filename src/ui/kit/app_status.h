#pragma once

// The application's state in one line and one answer, for the foot of the settings rail: the
// first problem that applies ("Waiting on control of other windows", "<name> is also running", "A shortcut
// is not working"), else "Ready"; and whether everything is in order. Notices count for the
// answer but never appear in the line.

#include <string>

namespace panefit {
class AppModel;
}

namespace panefit::ui {

std::string statusLine(const AppModel& model);
bool isReady(const AppModel& model);

} // namespace panefit::ui
