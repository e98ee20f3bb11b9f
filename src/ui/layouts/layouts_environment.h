#pragma once

// What the Layouts pane and its editor work with, handed down from the settings window. The
// owner keeps every referenced object alive for as long as the pane.

namespace panefit {
class AppModel;
class KeyboardMap;
class Scheduler;
} // namespace panefit

namespace panefit::ui {

struct LayoutsEnvironment {
    AppModel& model;
    // Where the shortcut recorder defers its cancels.
    Scheduler& scheduler;
    // Names the physical key of a press for the recorder; nothing: Qt's key alone.
    KeyboardMap* keyboardMap = nullptr;
};

} // namespace panefit::ui
