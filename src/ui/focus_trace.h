#pragma once

// A diagnostic of the keyboard walk, off unless asked for through Qt's logging rules
// (QT_LOGGING_RULES="panefit.focus.debug=true"): once a Tab or Shift+Tab has been handled (at its
// release), it prints on the standard error the window and the control that have the focus then,
//   panefit.focus: tab SettingsWindow BoardSegmented general.appearance.segment.0
// the window's class, the control's class, then the control's object name, else its nearest named
// ancestor's, its class and its accessible name ("layoutEditor.display/BoardButton[Add Row]");
// "-" for no focus. End-to-end tests follow the walk from outside the program with it; nobody
// else sees it.

class QObject;

namespace panefit::ui {

// Installs the trace on `application` (which owns it); does nothing while the category is off.
void installFocusTrace(QObject& application);

} // namespace panefit::ui
