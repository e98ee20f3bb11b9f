/*
 * Draws the tray glyph from vector shapes and packs it into a QIcon, with an attention dot when
 * one is wanted. glyph() makes the bare drawing at a given scale; trayIcon() lays it over a
 * contour of itself at six sizes, and render() exports it in two looks as PNG files. Both get the
 * dot from withDot(), render() by way of badged(), and it goes on after the other ink because its
 * ring erases what lies beneath. Shapes are placed in units, which the scale turns into pixels.
 */
#include "ui/tray/status_icon.h"

#include <QDir>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace panefit::statusIcon {

namespace {

constexpr qreal kRing = 1.2;
constexpr qreal kMinimumDot = 5.5;
constexpr int kExportScale = 4;

// A share of the width with a floor: 18 units give 0.36 × 18 = 6.48, and below about 15.3 units
// the floor of 5.5 takes over.
qreal dotDiameter(qreal glyphWidth) { return std::max(0.36 * glyphWidth, kMinimumDot); }

} // namespace

QImage glyph(qreal scale, const QColor& colour)
{
    // Rounded up so that a fractional scale cuts nothing off: 18 units at scale 1.3 are 23.4
    // pixels, which become 24.
    const QSize pixels(static_cast<int>(std::ceil(glyphSize.width() * scale)),
                       static_cast<int>(std::ceil(glyphSize.height() * scale)));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    // The screen, 1.5 units of line, inside the 18-unit box.
    const QRectF screen(1.75, 3.25, 14.5, 11.5);
    p.setPen(QPen(colour, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(screen, 2, 2);
    // Its panes: the left half filled, the top right quarter filled, the bottom right left open.
    const QRectF inner = screen.adjusted(2, 2, -2, -2);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // The inner box is 10.5 units wide, so half is 5.25. Each pane stops 0.75 short of the middle,
    // which leaves a gutter of 1.5: the left pane runs from 3.75 to 8.25, the right one from 9.75
    // to 14.25.
    const qreal half = inner.width() / 2;
    p.drawRoundedRect(QRectF(inner.left(), inner.top(), half - 0.75, inner.height()), 0.8, 0.8);
    p.drawRoundedRect(QRectF(inner.left() + half + 0.75, inner.top(), half - 0.75, inner.height() / 2 - 0.75), 0.8,
                      0.8);
    return image;
}

namespace {

// The dot and its cleared ring on the image as it is.
QImage withDot(const QImage& source, qreal scale)
{
    QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    // Back from pixels to units, since the painter is already scaled.
    const qreal width = image.width() / scale;
    const qreal d = dotDiameter(width);
    const QRectF dot(width - d, 0, d, d);
    p.setPen(Qt::NoPen);
    // Clear wipes whatever the ellipse covers, whatever the brush's colour. It has to come before
    // the dot, which it would wipe too.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.setBrush(Qt::black);
    p.drawEllipse(dot.adjusted(-kRing, -kRing, kRing, kRing));
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setBrush(QColor(0xFF, 0x95, 0x00));
    p.drawEllipse(dot);
    return image;
}

} // namespace

QImage badged(const QImage& source, qreal scale, const QColor& colour)
{
    QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        // SourceAtop keeps each pixel's alpha, so transparent pixels stay transparent and smooth
        // edges stay smooth. The inner scope ends the painter before withDot() reads the image.
        QPainter p(&image);
        p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        p.fillRect(image.rect(), colour);
    }
    return withDot(image, scale);
}

QIcon trayIcon(const QColor& colour, bool attention)
{
    // Panels come light and dark and tell nobody which: the glyph in `colour`, held by a thin
    // contour of the opposite lightness, reads on both.
    const QColor contour = colour.lightness() > 127 ? QColor(0, 0, 0, 150) : QColor(255, 255, 255, 150);
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64}) {
        const qreal scale = size / glyphSize.width();
        const QImage ink = glyph(scale, colour);
        const QImage shade = glyph(scale, contour);
        QImage image(ink.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            // Four copies shifted by one pixel make an edge one pixel wide at every size; the ink
            // then covers their middle.
            for (const QPoint offset : {QPoint(-1, 0), QPoint(1, 0), QPoint(0, -1), QPoint(0, 1)})
                p.drawImage(offset, shade);
            p.drawImage(0, 0, ink);
        }
        if (attention)
            image = withDot(image, scale);
        // The dot is on by now, so its ring has cut through the contour as well as the ink.
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

int render(const QString& folder)
{
    struct Look {
        const char* name;
        QColor text;
        QColor panel;
    };
    // The text colour of each look (85% black, 85% white) on its panel grey.
    const Look looks[] = {
        {"light", QColor::fromRgbF(0, 0, 0, 0.85f), QColor::fromRgbF(0.93f, 0.93f, 0.93f)},
        {"dark", QColor::fromRgbF(1, 1, 1, 0.85f), QColor::fromRgbF(0.16f, 0.16f, 0.16f)},
    };
    const qreal w = glyphSize.width();
    const qreal h = glyphSize.height();
    // For the 18-unit glyph this gives 28 × 4 = 112 by 27 × 4 = 108 pixels, with the glyph 20
    // pixels from the left and 18 from the top.
    const int pixelWidth = static_cast<int>((w + 10) * kExportScale);
    const int pixelHeight = static_cast<int>((std::max(h, 22.0) + 5) * kExportScale);
    int written = 0;
    for (const Look& look : looks) {
        QImage bitmap(pixelWidth, pixelHeight, QImage::Format_ARGB32);
        if (bitmap.isNull())
            continue;
        bitmap.fill(look.panel);
        const QImage dotted = badged(glyph(kExportScale, look.text), kExportScale, look.text);
        QPainter p(&bitmap);
        p.drawImage(QPointF(5 * kExportScale, (pixelHeight - kExportScale * h) / 2), dotted);
        p.end();
        const QString path = QDir(folder).filePath(QStringLiteral("status-icon-%1.png").arg(QLatin1String(look.name)));
        if (bitmap.save(path, "PNG"))
            ++written;
    }
    return written;
}

} // namespace panefit::statusIcon
