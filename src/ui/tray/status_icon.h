#pragma once

// Panefit's glyph in the system tray: a screen split into panes, drawn by Panefit at whatever size
// the tray asks for, in one colour chosen for the panel (trays do not recolour icons). When
// something needs the user, the glyph carries an orange dot at its top right, with a clear ring
// around the dot so it reads on any panel.

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QSizeF>
#include <QString>

namespace panefit::statusIcon {

// The glyph's size in device-independent pixels.
inline constexpr QSizeF glyphSize{18, 18};

// The plain glyph, `scale` pixels per unit, in `colour`.
QImage glyph(qreal scale, const QColor& colour);

// The glyph with the attention dot: a copy of the same size whose opaque pixels take `colour`,
// a ring of 1.2 units cleared around a dot of diameter max(0.36 × width, 5.5) units at the top
// right corner, and the dot in the system orange. `scale` is the image's pixels per unit.
QImage badged(const QImage& glyph, qreal scale, const QColor& colour);

// The tray's icon in `colour` with a thin contour, at the sizes trays ask for, plain or with the
// dot. Panefit uses trayColour: light ink, as most panels are dark.
inline const QColor trayColour{0xF2, 0xF2, 0xF2};
QIcon trayIcon(const QColor& colour, bool attention);

// Writes "status-icon-light.png" and "status-icon-dark.png" into `folder`: the glyph with the dot
// at four times its size, 5 units of margin left and right, at least 27 units high and centred
// vertically, in the text colour of each look on its panel grey (0.93 and 0.16). A file that
// cannot be written is skipped without a word; a missing folder gets nothing. Returns how many
// files were written.
int render(const QString& folder);

} // namespace panefit::statusIcon
