#pragma once

// Bringing a control into view through every scroll area that holds it. Qt's scroll area follows
// the focus only when it moves between its own controls; a control focused from elsewhere, or
// one a popup is about to hang from, may lie scrolled out of sight.

class QWidget;

namespace panefit::ui {

// Scrolls each scroll area between `widget` and `within` (the window, when none is given), the
// nearest first, so that `widget` shows.
void scrollIntoView(QWidget& widget, const QWidget* within = nullptr);

} // namespace panefit::ui
