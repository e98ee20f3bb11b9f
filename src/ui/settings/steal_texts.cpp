#include "ui/settings/steal_texts.h"

namespace panefit {

StealTexts stealTexts(const AppModel& model, const ShortcutSteal& steal)
{
    const std::string holder = model.title(steal.from);
    return {steal.combo, " is currently assigned to " + holder + ".",
            "Move it to " + model.title(steal.to) + "? " + holder + " will be left with no shortcut."};
}

} // namespace panefit
