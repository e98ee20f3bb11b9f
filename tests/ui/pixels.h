#pragma once

// Helpers for pixel tests: a host painted in a scheme's ground, colours composited the way the
// kit paints them, and a comparison with a small tolerance for antialiasing.

#include "ui/kit/scheme.h"

#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace panefit::ui::testing {

// `top` painted over the opaque `bottom`.
inline QColor over(const QColor& top, const QColor& bottom)
{
    const double a = top.alphaF();
    return QColor::fromRgbF(static_cast<float>(top.redF() * a + bottom.redF() * (1 - a)),
                            static_cast<float>(top.greenF() * a + bottom.greenF() * (1 - a)),
                            static_cast<float>(top.blueF() * a + bottom.blueF() * (1 - a)));
}

inline ::testing::AssertionResult near(const QColor& actual, const QColor& expected, int tolerance = 3)
{
    if (std::abs(actual.red() - expected.red()) <= tolerance && std::abs(actual.green() - expected.green()) <= tolerance &&
        std::abs(actual.blue() - expected.blue()) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel " << actual.name().toStdString() << " expected "
                                         << expected.name().toStdString();
}

// A window in `scheme` whose unpainted parts show the scheme's ground.
inline std::unique_ptr<QWidget> host(Scheme scheme, QSize size = QSize(320, 120))
{
    auto w = std::make_unique<QWidget>();
    applyScheme(w.get(), scheme);
    w->setAutoFillBackground(true);
    w->resize(size);
    return w;
}

// The widget as drawn, at its own geometry, one image pixel per widget pixel.
inline QImage shot(QWidget* widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace panefit::ui::testing
