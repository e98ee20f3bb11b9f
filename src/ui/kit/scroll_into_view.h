#pragma once

// Bringing a control into view through every scroll area that holds it. Qt's scroll area follows
// the focus only when it moves between its own controls; a control focused from elsewhere, or
// one a popup is about to hang from, may lie scrolled out of sight. Where a scroll area fades at
// its edges (ui/kit/scroll_fade.h), the control comes to stand clear of the fades, so its focus
// ring is never hidden under one.

class QWidget;

namespace panefit::ui {

// Scrolls each scroll area between `widget` and `within` (the window, when none is given), the
// nearest first, so that `widget` shows, clear of the fades, by the least scrolling.
void scrollIntoView(QWidget& widget, const QWidget* within = nullptr);

// Whether `widget` shows whole: inside the view of every scroll area that holds it, clear of the
// fades shown there.
bool shownWhole(const QWidget& widget);

} // namespace panefit::ui
