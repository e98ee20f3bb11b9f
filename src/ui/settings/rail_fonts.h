#pragma once

// The heavy condensed face of the rail's product word and the guide's title, at a whole pixel
// size (the design's system "heavy condensed" is Roboto Condensed Bold here, the heaviest
// condensed face installed).

#include "ui/kit/tokens.h"

#include <QFont>

namespace panefit::railFonts {

inline QFont condensedHeavy(int pixelSize) { return ui::kitFont(ui::familyCondensed, pixelSize, QFont::Bold); }

// The proportional face of the rail's rows, at a whole pixel size.
inline QFont proportional(int pixelSize, QFont::Weight weight = QFont::Normal)
{
    return ui::kitFont(ui::familyProportional, pixelSize, weight);
}

} // namespace panefit::railFonts
