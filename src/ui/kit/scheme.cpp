/*
 * Stores a scheme as a dynamic property on a widget or the application and looks it up again
 * whenever a colour is needed. schemeOf walks from the widget to its ancestors and then to the
 * application, so no widget holds a copy that could go stale. The apply functions write that
 * property, set the matching Qt palette and request repaints; installBoardStyle runs the
 * application-wide steps in order.
 */
#include "ui/kit/scheme.h"

#include <QApplication>
#include <QToolTip>
#include <QVariant>
#include <QWidget>

#include <optional>

namespace panefit::ui {

namespace {

constexpr const char* schemeProperty = "panefitScheme";

std::optional<Scheme> carried(const QObject* object)
{
    const QVariant value = object->property(schemeProperty);
    if (!value.isValid())
        return std::nullopt;
    // Anything stored that is not the number of Scheme::dark reads as light.
    return value.toInt() == static_cast<int>(Scheme::dark) ? Scheme::dark : Scheme::light;
}

} // namespace

Scheme schemeOf(const QWidget* widget)
{
    // parentWidget() crosses window borders, so a dialog with a parent takes its parent's scheme
    // unless it carries its own.
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (auto scheme = carried(w))
            return *scheme;
    if (qApp)
        if (auto scheme = carried(qApp))
            return *scheme;
    return Scheme::light;
}

const Board::Palette& paletteOf(const QWidget* widget) { return Board::Palette::of(schemeOf(widget)); }

QPalette qtPalette(Scheme scheme)
{
    const Board::Palette& p = Board::Palette::of(scheme);
    // Translucent tokens are flattened onto the ground, since Qt's styles expect opaque roles.
    const auto over = [&](const QColor& c, const QColor& ground) {
        // Ordinary alpha blending per channel, with an opaque result: a channel of 1.0 at alpha
        // 0.25 over 0.2 gives 0.25 + 0.15 = 0.40.
        const double a = c.alphaF();
        return QColor::fromRgbF(static_cast<float>(c.redF() * a + ground.redF() * (1 - a)),
                                static_cast<float>(c.greenF() * a + ground.greenF() * (1 - a)),
                                static_cast<float>(c.blueF() * a + ground.blueF() * (1 - a)));
    };
    QPalette q;
    const struct {
        QPalette::ColorRole role;
        QColor color;
    } roles[] = {
        {QPalette::Window, p.ground},
        {QPalette::WindowText, p.fore},
        {QPalette::Base, p.raised},
        {QPalette::AlternateBase, p.sheet},
        {QPalette::Text, p.fore},
        {QPalette::PlaceholderText, p.faint},
        {QPalette::Button, p.raised},
        {QPalette::ButtonText, p.fore},
        {QPalette::BrightText, p.error},
        {QPalette::Highlight, p.accent},
        {QPalette::HighlightedText, p.onAccent},
        {QPalette::Link, p.accentType},
        {QPalette::LinkVisited, p.accentType},
        {QPalette::ToolTipBase, p.sheet},
        {QPalette::ToolTipText, p.fore},
        {QPalette::Light, over(p.hairline, p.raised)},
        {QPalette::Midlight, over(p.hairline, p.sheet)},
        {QPalette::Mid, over(p.control, p.ground)},
        {QPalette::Dark, over(p.control, p.ground)},
        {QPalette::Shadow, over(p.edge, p.ground)},
    };
    // Without a colour group, setColor fills the active, inactive and disabled groups alike. The
    // disabled colours below must therefore come after this loop, or it would overwrite them.
    for (const auto& r : roles)
        q.setColor(r.role, r.color);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        q.setColor(QPalette::Disabled, role, over(withOpacity(p.fore, 0.4), p.ground));
    q.setColor(QPalette::Disabled, QPalette::Highlight, over(p.control, p.ground));
    return q;
}

void applyScheme(QWidget* root, Scheme scheme)
{
    // The property goes first because setPalette sends palette change events at once, and a
    // handler that calls schemeOf must already find the new scheme.
    root->setProperty(schemeProperty, static_cast<int>(scheme));
    root->setPalette(qtPalette(scheme));
    root->update();
    // Children that paint from the tokens are repainted explicitly, since their colours come from
    // the property and a property change alone repaints nothing.
    for (QWidget* child : root->findChildren<QWidget*>())
        child->update();
}

void applyApplicationScheme(Scheme scheme)
{
    if (!qApp)
        return;
    qApp->setProperty(schemeProperty, static_cast<int>(scheme));
    const QPalette palette = qtPalette(scheme);
    QApplication::setPalette(palette);
    QToolTip::setPalette(palette);
    for (QWidget* w : QApplication::allWidgets())
        w->update();
}

void installBoardFont()
{
    // A font set in pixels reports a point size of -1: SVG text that inherits its size from the
    // painter's default font came out at -100 times its size.
    QFont standard = Board::body();
    // Converts pixels to points at 96 dots per inch, where 16 px make 12 pt.
    standard.setPointSizeF(pixelSize(TypeStep::body) * 72.0 / 96.0);
    QApplication::setFont(standard); // also drops the per-class fonts a desktop theme lends
    // Must follow the call above, which clears the fonts set per class and would remove this one
    // too.
    QApplication::setFont(Board::body(), "QWidget");
}

void installBoardStyle(Scheme scheme)
{
    if (!qApp)
        return;
    QApplication::setStyle(QStringLiteral("Fusion"));
    installBoardFont();
    // Comes after setStyle so that the board's palette, not the style's standard one, is what
    // remains in force.
    applyApplicationScheme(scheme);
}

} // namespace panefit::ui
