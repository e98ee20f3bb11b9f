#pragma once

// Panefit's own single-colour symbols, drawn for this project on a 24-unit grid and kept as SVG
// in a Qt resource under the names the design uses ("gearshape", "chevron.down", ...). A symbol
// renders into an alpha image (only its shape counts) that callers tint for their surface;
// Qt never tints icons by text colour, in menus either.

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QStringList>

#include <string_view>

namespace panefit::ui {

// Every symbol name the set holds.
QStringList symbolNames();
bool hasSymbol(std::string_view name);

// The symbol as black with alpha, `size` x `size` logical pixels at `devicePixelRatio`; an empty
// (null) image for an unknown name or a size that is not positive and finite.
QImage symbolImage(std::string_view name, double size, qreal devicePixelRatio = 1);

// An alpha image recoloured: every pixel keeps its alpha and takes `color`.
QImage tinted(const QImage& alpha, const QColor& color);
QPixmap tintedSymbol(std::string_view name, double size, const QColor& color, qreal devicePixelRatio = 1);

} // namespace panefit::ui
