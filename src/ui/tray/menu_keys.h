#pragma once

// A stored key combination as the Qt key sequence a menu action answers while a menu holds the
// keyboard. (The labels of its caps come from the kit's displayParts.)

#include "engine/key_combo.h"

#include <QKeySequence>

namespace panefit::menuKeys {

// The combination as a Qt key sequence; empty when the key has no Qt key (a key code that no
// PC keyboard has).
QKeySequence sequence(const KeyCombo& combo);

} // namespace panefit::menuKeys
