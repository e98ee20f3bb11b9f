#pragma once

// The words of the prompt that asks before a key combination moves from the owner that holds it
// to the one that asked for it. The combination is shown as key caps built from its parts, and the
// owners' names are inserted as plain text: a layout named "[[⌘Q]] Evil" shows those characters,
// never key caps.

#include "model/app_model.h"

#include <string>
#include <vector>

namespace panefit {

struct StealTexts {
    KeyCombo combo;       // drawn as key caps
    std::string assigned; // follows the caps: " is currently assigned to " + holder + "."
    std::string question; // "Move it to " + asker + "? " + holder + " will be left with no shortcut."
};

StealTexts stealTexts(const AppModel& model, const ShortcutSteal& steal);

} // namespace panefit
