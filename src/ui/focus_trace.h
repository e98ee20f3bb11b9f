#pragma once

// A diagnostic of the keyboard walk, off unless asked for through Qt's logging rules
// (QT_LOGGING_RULES="panefit.focus.debug=true"): once a key that moves the focus or what is in
// view has been handled (at its release: Tab, Shift+Tab, Return, Enter, Escape, the up and down
// arrows, Page Up, Page Down, Home, End), it prints on the standard error the window and the
// control that have the focus then, and whether that control shows,
//   panefit.focus: tab SettingsWindow BoardSegmented clear general.appearance.segment.0
// the key ("tab", "backtab", "return", "enter", "escape", "up", "down", "pageup", "pagedown",
// "home", "end"), the window's class, the control's class, "clear" when the control shows whole
// and clear of the scroll fades (ui/kit/scroll_into_view.h, shownWhole) or "covered", then the
// control's object name, else its nearest named ancestor's, its class and its accessible name
// ("layoutEditor.display/BoardButton[Add Row]"); "-" for no focus. End-to-end tests follow the
// walk from outside the program with it; nobody else sees it.

class QObject;

namespace panefit::ui {

// Installs the trace on `application` (which owns it); does nothing while the category is off.
void installFocusTrace(QObject& application);

} // namespace panefit::ui
