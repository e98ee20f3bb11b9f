/*
 * Finds SVG symbols in the compiled-in resource, renders them to square images and recolours
 * those. Each lookup registers the resource first. Failure travels as a null image: symbolImage()
 * returns one, tinted() passes it on, and tintedSymbol() ends with a null pixmap.
 */
#include "ui/kit/symbols.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

// Q_INIT_RESOURCE declares a function of the global namespace, so this wrapper must stay outside
// panefit::ui.
static void initSymbolResources() { Q_INIT_RESOURCE(symbols); }

namespace panefit::ui {

namespace {

const QString root = QStringLiteral(":/panefit/symbols/");

QString pathOf(std::string_view name)
{
    return root + QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())) + QStringLiteral(".svg");
}

void ensureResources()
{
    // A static local is initialised once, even when several threads arrive together.
    static const bool done = [] {
        initSymbolResources();
        return true;
    }();
    (void)done;
}

} // namespace

QStringList symbolNames()
{
    ensureResources();
    QStringList names;
    // Dropping the four characters of ".svg" turns "gearshape.svg" into "gearshape", the form
    // pathOf() expects.
    for (const QString& file : QDir(root).entryList(QDir::Files, QDir::Name))
        names << file.chopped(4);
    return names;
}

bool hasSymbol(std::string_view name)
{
    ensureResources();
    return !name.empty() && QFile::exists(pathOf(name));
}

QImage symbolImage(std::string_view name, double size, qreal devicePixelRatio)
{
    if (!hasSymbol(name) || !std::isfinite(size) || size <= 0 || !std::isfinite(devicePixelRatio) ||
        devicePixelRatio <= 0)
        return {};
    // Size 24 at ratio 1.5 gives 36 device pixels; 0.2 at ratio 1 rounds to 0 and is refused
    // below.
    const int px = static_cast<int>(std::round(size * devicePixelRatio));
    if (px <= 0 || px > 4096)
        return {};
    QSvgRenderer renderer(pathOf(name));
    if (!renderer.isValid())
        return {};
    QImage image(px, px, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, px, px));
    }
    // Set after painting: with the ratio already in place the painter would scale the 36-pixel
    // rectangle again and cut the symbol off.
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

QImage tinted(const QImage& alpha, const QColor& color)
{
    if (alpha.isNull())
        return {};
    QImage out = alpha.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&out);
    // SourceIn replaces the colour and multiplies its alpha by the alpha already there, so
    // transparent pixels stay transparent.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRect(QPoint(0, 0), out.size()), color);
    painter.end();
    out.setDevicePixelRatio(alpha.devicePixelRatio());
    return out;
}

QPixmap tintedSymbol(std::string_view name, double size, const QColor& color, qreal devicePixelRatio)
{
    return QPixmap::fromImage(tinted(symbolImage(name, size, devicePixelRatio), color));
}

} // namespace panefit::ui
