#pragma once

// The heavy condensed face of the rail's product word and the guide's title, at a whole pixel
// size (the design's system "heavy condensed" is Roboto Condensed Bold here, the heaviest
// condensed face installed).

#include "ui/kit/tokens.h"

#include <QFont>

namespace panefit::railFonts {

inline QFont condensedHeavy(int pixelSize)
{
    QFont f(QString::fromLatin1(ui::familyCondensed));
    f.setPixelSize(pixelSize);
    f.setWeight(QFont::Bold);
    return f;
}

// The proportional face of the rail's rows, at a whole pixel size.
inline QFont proportional(int pixelSize, QFont::Weight weight = QFont::Normal)
{
    QFont f(QString::fromLatin1(ui::familyProportional));
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return f;
}

} // namespace panefit::railFonts
