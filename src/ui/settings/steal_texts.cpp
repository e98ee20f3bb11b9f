#include "ui/settings/steal_texts.h"

#include <QString>

namespace panefit {

namespace {

// An owner's title of more than 48 characters keeps its first and last 24 around "…": the card
// wraps at spaces, and a name of thousands of characters would run past its edge, quote marks
// and all. Characters are counted in UTF-16 units without splitting a pair.
std::string shortTitle(const std::string& title)
{
    constexpr qsizetype side = 24;
    const QString text = QString::fromStdString(title);
    if (text.size() <= 2 * side)
        return title;
    qsizetype head = side;
    if (text.at(head - 1).isHighSurrogate())
        --head;
    qsizetype tail = text.size() - side;
    if (text.at(tail).isLowSurrogate())
        ++tail;
    return (text.left(head) + QChar(0x2026) + text.mid(tail)).toStdString();
}

} // namespace

StealTexts stealTexts(const AppModel& model, const ShortcutSteal& steal)
{
    const std::string holder = shortTitle(model.title(steal.from));
    return {steal.combo, " is currently assigned to " + holder + ".",
            "Move it to " + shortTitle(model.title(steal.to)) + "? " + holder + " will be left with no shortcut."};
}

} // namespace panefit
