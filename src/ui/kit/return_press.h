#pragma once

// Return and Enter for the kit's buttons and links. Qt's buttons answer only Space; someone who
// reaches a button or a link with Tab expects Return to press it as well.

#include <functional>

class QAbstractButton;
class QKeyEvent;

namespace panefit::ui {

// From now on Return or Enter (keypad included, no other modifier, not a repeat of a held key)
// on the focused `button` clicks it, as a click of the pointer would, and goes no further. Space
// keeps Qt's behaviour: down on the press, a click on the release.
void clickOnReturn(QAbstractButton& button);

// For a focused control that opens something (a tile, a picker): Return, Enter or Space runs
// `open` once per press, a held key not again, and the key goes no further. False, and nothing
// done, for any other key.
bool openOnKey(QKeyEvent& event, const std::function<void()>& open);

} // namespace panefit::ui
