#pragma once

// A stored key combination as the menus need it: the labels of its key caps in the words people
// read on Linux (Ctrl, Alt, Shift, Super, then the key's own name or arrow), and the Qt key
// sequence a menu action answers while a menu holds the keyboard.

#include "engine/key_combo.h"

#include <QKeySequence>
#include <QString>

#include <vector>

namespace panefit::menuKeys {

// One label per cap: the held modifiers in the order Ctrl, Alt, Shift, Super, then the key.
std::vector<QString> capLabels(const KeyCombo& combo);

// The combination as a Qt key sequence; empty when the key has no Qt key (a key code that no
// PC keyboard has).
QKeySequence sequence(const KeyCombo& combo);

} // namespace panefit::menuKeys
