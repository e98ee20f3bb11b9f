#pragma once

// Whether Panefit's windows show in the taskbar and the window switcher (and the settings window
// carries the main menu), or stay out of both as a tray program.

namespace panefit {

class TaskbarPresence {
public:
    virtual ~TaskbarPresence() = default;

    virtual bool isShown() const = 0;
    // Applies to every window Panefit has now and makes later ones follow.
    virtual void setShown(bool shown) = 0;
};

} // namespace panefit
