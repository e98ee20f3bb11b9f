#pragma once

// The settings window until the real one is built: a plain window that shows which pane was asked
// for and consumes the model's pendingPane, as the real window does.

class QMenuBar;
class QWidget;

namespace panefit {

class AppModel;

// A new settings window over the model; the caller owns it. `mainMenu` is the application's main
// menu while Panefit shows in the taskbar (nothing otherwise).
QWidget* makeSettingsWindow(AppModel& model, QMenuBar* mainMenu);

} // namespace panefit
