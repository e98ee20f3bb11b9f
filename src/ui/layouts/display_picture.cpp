#include "ui/layouts/display_picture.h"

#include "model/percent_text.h"
#include "ui/kit/paint.h"
#include "ui/kit/return_press.h"
#include "ui/kit/scheme.h"
#include "ui/kit/symbols.h"
#include "ui/kit/tokens.h"
#include "ui/layouts/app_icon_cache.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <utility>

namespace panefit::ui {

namespace {

constexpr double tileInset = 1.5;  // half the gap between the tiles of two adjoining panes
constexpr double handleSpan = 12;  // the handle's strip across its edge
constexpr double barLength = 30;
constexpr double barThickness = 4;
constexpr double dragThreshold = 1; // pixels the pointer moves before a press becomes a drag
constexpr double sameEdge = 0.004;  // sides this close lie on one edge, as the editing operations take it
constexpr double ringBorder = 2;    // inside a tile: its border at the widest, then the focus ring's band
constexpr double ringBand = 4.5;    // the ring with the ground on either side

bool isDark(const QWidget* w) { return schemeOf(w) == Scheme::dark; }

QRectF tileRect(const UnitRect& r, const QRectF& picture)
{
    const double w = picture.width();
    const double h = picture.height();
    return QRectF(picture.left() + r.x * w + tileInset, picture.top() + r.y * h + tileInset,
                  std::max(r.w * w - 2 * tileInset, 0.0), std::max(r.h * h - 2 * tileInset, 0.0));
}

void strokeDashedInside(QPainter& painter, const QRectF& rect, double radius, const QColor& color, double width)
{
    QPen pen(color, width);
    pen.setDashPattern({4 / width, 3 / width});
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.save();
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const double half = width / 2;
    painter.drawRoundedRect(rect.adjusted(half, half, -half, -half), std::max(radius - half, 0.0),
                            std::max(radius - half, 0.0));
    painter.restore();
}

} // namespace

void paintPaneTile(QPainter& painter, const QRectF& rect, const Pane& pane, bool selected, const QIcon& icon,
                   const QWidget* host)
{
    const Board::Palette& p = paletteOf(host);
    const bool dark = isDark(host);
    const bool hasApp = pane.app.has_value();
    constexpr double radius = 4;
    if (rect.width() <= 0 || rect.height() <= 0)
        return;

    if (hasApp)
        fillShape(painter, rect, radius,
                  selected ? withOpacity(Board::accent(), dark ? 0.26 : 0.34) : withOpacity(p.fore, dark ? 0.16 : 0.10));
    if (selected && hasApp)
        strokeInside(painter, rect, radius, Board::accent(), 2);
    else if (selected)
        strokeDashedInside(painter, rect, radius, Board::accent(), 2);
    else if (hasApp)
        strokeInside(painter, rect, radius, withOpacity(p.fore, 0.35), 1);
    else
        strokeDashedInside(painter, rect, radius, withOpacity(p.muted, 0.6), 1);

    const bool medium = rect.width() > 70 && rect.height() > 46;
    const bool large = rect.width() > 96 && rect.height() > 76;

    // The centre column: the application's icon (a symbol without one), then the name in a
    // medium tile.
    const double iconSize = medium ? 26 : 18;
    const QFont kicker = trackedFont(Board::kicker(), 1);
    const double nameHeight = medium ? QFontMetricsF(kicker).height() : 0;
    const double column = iconSize + (medium ? 3 + nameHeight : 0);
    double top = rect.center().y() - column / 2;
    const QRectF iconRect(rect.center().x() - iconSize / 2, top, iconSize, iconSize);
    if (!icon.isNull()) {
        // On whole pixels, at exactly its size, so the image stays sharp.
        const int side = static_cast<int>(iconSize);
        icon.paint(&painter, QRect(qRound(iconRect.left()), qRound(iconRect.top()), side, side));
    } else {
        // "app.dashed": the pane names an application the desktop cannot find.
        const char* symbol = hasApp ? "app.dashed" : "plus.rectangle.on.rectangle";
        painter.drawPixmap(iconRect.topLeft(),
                           tintedSymbol(symbol, iconSize, p.muted, painter.device()->devicePixelRatioF()));
    }
    if (medium) {
        top += iconSize + 3;
        const QString name = capitals(hasApp ? QString::fromStdString(pane.app->name) : QStringLiteral("Empty"));
        const QRectF line(rect.left() + 4, top, rect.width() - 8, nameHeight);
        const QString shown = QFontMetricsF(kicker).elidedText(name, Qt::ElideRight, line.width());
        painter.setFont(kicker);
        painter.setPen(hasApp ? p.fore : p.muted);
        painter.drawText(line, Qt::AlignCenter | Qt::TextSingleLine, shown);
    }
    if (!large)
        return;

    // The details at the bottom: the title rule, then the size.
    const QFont mono = Board::monoSmall();
    const QFontMetricsF fm(mono);
    double bottom = rect.bottom() - 6;
    painter.setFont(mono);
    const QString size = QString::fromStdString(sizeText(pane.rect.w, pane.rect.h));
    QRectF line(rect.left() + 4, bottom - fm.height(), rect.width() - 8, fm.height());
    painter.setPen(p.faint);
    painter.drawText(line, Qt::AlignCenter | Qt::TextSingleLine, fm.elidedText(size, Qt::ElideRight, line.width()));
    if (pane.titleContains && !pane.titleContains->empty()) {
        line.translate(0, -(fm.height() + 1));
        const QString rule = QStringLiteral("\u201C") + QString::fromStdString(*pane.titleContains) + QStringLiteral("\u201D");
        painter.setPen(p.muted);
        painter.drawText(line, Qt::AlignCenter | Qt::TextSingleLine, fm.elidedText(rule, Qt::ElideRight, line.width()));
    }
}

DisplayPicture::DisplayPicture(AppIconCache& icons, QWidget* parent) : QWidget(parent), m_icons(icons)
{
    setMouseTracking(true);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void DisplayPicture::setContent(const DisplayKey& key, std::vector<Pane> panes, PaneEdges edges, std::optional<Uuid> selected)
{
    const bool shape = !(key == m_key);
    if (!shape && panes == m_panes && edges == m_edges && selected == m_selected)
        return;
    m_key = key;
    m_panes = std::move(panes);
    m_edges = std::move(edges);
    m_selected = std::move(selected);
    // A display without panes has nothing to focus; a focused tile whose pane went leaves the
    // keyboard on the first tile.
    setFocusPolicy(m_panes.empty() ? Qt::NoFocus : Qt::TabFocus);
    if (m_focusedTile
        && std::none_of(m_panes.begin(), m_panes.end(), [&](const Pane& p) { return p.id == *m_focusedTile; }))
        m_focusedTile.reset();
    if (!m_focusedTile && hasFocus() && !m_panes.empty())
        m_focusedTile = m_panes[tabOrder().front()].id;
    if (shape)
        updateGeometry();
    // The edges moved under a resting pointer (after a drag, an undo): light what it is over now.
    if (!m_pressed && m_hover && m_pointer)
        setHover(handleAt(*m_pointer));
    update();
}

double DisplayPicture::aspect() const
{
    // A display stored with no height is drawn square rather than infinitely wide.
    const double w = std::max<double>(m_key.width, 1);
    const double h = m_key.height > 0 ? m_key.height : w;
    return w / h;
}

int DisplayPicture::heightForWidth(int width) const
{
    return static_cast<int>(std::ceil(std::min(width / aspect(), maxHeight)));
}

QSize DisplayPicture::sizeHint() const { return {360, heightForWidth(360)}; }

QRectF DisplayPicture::pictureRect() const
{
    double w = width();
    double h = w / aspect();
    if (h > maxHeight) {
        h = maxHeight;
        w = h * aspect();
    }
    h = std::min<double>(h, height());
    return QRectF(0, 0, std::floor(w), std::floor(h));
}

QRectF DisplayPicture::handleRect(bool vertical, double edge) const
{
    const QRectF pic = pictureRect();
    if (vertical)
        return QRectF(pic.left() + edge * pic.width() - handleSpan / 2, pic.top(), handleSpan, pic.height());
    return QRectF(pic.left(), pic.top() + edge * pic.height() - handleSpan / 2, pic.width(), handleSpan);
}

void DisplayPicture::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF pic = pictureRect();
    const QColor ground = colorFromHex(isDark(this) ? "#181613" : "#E6D8BC");
    painter.fillRect(pic, ground);
    for (const Pane& pane : m_panes)
        paintPaneTile(painter, tileRect(pane.rect, pic), pane, m_selected == pane.id, m_icons.icon(pane.app), this);

    auto bar = [&](bool vertical, double edge) {
        // The bar stands in the middle of the stretch where panes meet at the edge, so that an
        // edge only part of the panes share is not marked inside a pane it does not touch.
        double from = 1;
        double to = 0;
        for (const Pane& p : m_panes) {
            const double start = vertical ? p.rect.x : p.rect.y;
            const double end = start + (vertical ? p.rect.w : p.rect.h);
            if (std::abs(start - edge) < sameEdge || std::abs(end - edge) < sameEdge) {
                from = std::min(from, vertical ? p.rect.y : p.rect.x);
                to = std::max(to, vertical ? p.rect.y + p.rect.h : p.rect.x + p.rect.w);
            }
        }
        const double middle = from <= to ? (from + to) / 2 : 0.5;
        const QRectF frame = handleRect(vertical, edge);
        const QSizeF size = vertical ? QSizeF(barThickness, barLength) : QSizeF(barLength, barThickness);
        const QPointF centre = vertical ? QPointF(frame.center().x(), pic.top() + middle * pic.height())
                                        : QPointF(pic.left() + middle * pic.width(), frame.center().y());
        const QRectF shape(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height());
        const bool lit = m_hover && m_hover->vertical == vertical && std::abs(m_hover->edge - edge) < 1e-9;
        fillShape(painter, shape, barThickness / 2, lit ? Board::accent() : withOpacity(Board::chalk2(), 0.7));
    };
    for (double e : m_edges.vertical)
        bar(true, e);
    for (double e : m_edges.horizontal)
        bar(false, e);

    // The focus ring runs just inside the focused tile's border, on a band of the picture's
    // ground: it reads the same on a selected, a filled and an empty tile, and apart from the
    // selection's own accent border.
    if (hasFocus() && m_focusedTile) {
        for (const Pane& pane : m_panes) {
            if (pane.id != *m_focusedTile)
                continue;
            const QRectF band = tileRect(pane.rect, pic).adjusted(ringBorder, ringBorder, -ringBorder, -ringBorder);
            if (band.width() <= 2 * ringBand || band.height() <= 2 * ringBand)
                break;
            strokeInside(painter, band, 2, ground, ringBand);
            const double m = (ringBand - metrics::focusLine) / 2;
            drawFocusRing(painter, band.adjusted(m, m, -m, -m), 2, paletteOf(this));
        }
    }
}

std::optional<DisplayPicture::Handle> DisplayPicture::handleAt(const QPointF& point) const
{
    // Horizontal handles are drawn last, so they are on top where two strips cross.
    for (auto it = m_edges.horizontal.rbegin(); it != m_edges.horizontal.rend(); ++it) {
        if (handleRect(false, *it).contains(point))
            return Handle{false, *it};
    }
    for (auto it = m_edges.vertical.rbegin(); it != m_edges.vertical.rend(); ++it) {
        if (handleRect(true, *it).contains(point))
            return Handle{true, *it};
    }
    return std::nullopt;
}

std::optional<Uuid> DisplayPicture::tileAt(const QPointF& point) const
{
    const QRectF pic = pictureRect();
    for (auto it = m_panes.rbegin(); it != m_panes.rend(); ++it) {
        if (tileRect(it->rect, pic).contains(point))
            return it->id;
    }
    return std::nullopt;
}

std::vector<std::size_t> DisplayPicture::tabOrder() const
{
    // Reading order on whole thousandths, so panes that line up by the editing operations'
    // rounding count as one row.
    const auto key = [](const Pane& p) { return std::pair(std::lround(p.rect.y * 1000), std::lround(p.rect.x * 1000)); };
    std::vector<std::size_t> order(m_panes.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return key(m_panes[a]) < key(m_panes[b]); });
    return order;
}

void DisplayPicture::focusTile(std::optional<Uuid> id)
{
    if (id == m_focusedTile)
        return;
    m_focusedTile = std::move(id);
    update();
}

void DisplayPicture::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    if (m_panes.empty())
        return;
    // Tab comes in at the first tile, Shift+Tab at the last; any other way in (the window
    // activated again, a popup closed) finds the keyboard where it was.
    const std::vector<std::size_t> order = tabOrder();
    if (event->reason() == Qt::TabFocusReason)
        m_focusedTile = m_panes[order.front()].id;
    else if (event->reason() == Qt::BacktabFocusReason)
        m_focusedTile = m_panes[order.back()].id;
    else if (!m_focusedTile)
        m_focusedTile = m_panes[order.front()].id;
    update();
}

void DisplayPicture::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

bool DisplayPicture::focusNextPrevChild(bool next)
{
    // Tab and Shift+Tab step through the tiles and leave the picture past either end. (Qt also
    // asks this of a focused widget being hidden: that one leaves at once.)
    if (isVisible() && hasFocus() && m_focusedTile) {
        const std::vector<std::size_t> order = tabOrder();
        const auto at = std::find_if(order.begin(), order.end(), [&](std::size_t i) { return m_panes[i].id == *m_focusedTile; });
        if (at != order.end()) {
            const auto to = (at - order.begin()) + (next ? 1 : -1);
            if (to >= 0 && to < static_cast<std::ptrdiff_t>(order.size())) {
                focusTile(m_panes[order[static_cast<std::size_t>(to)]].id);
                return true;
            }
        }
    }
    return QWidget::focusNextPrevChild(next);
}

void DisplayPicture::keyPressEvent(QKeyEvent* event)
{
    const bool taken = m_focusedTile && openOnKey(*event, [this] {
        if (onActivate)
            onActivate(*m_focusedTile);
    });
    if (!taken)
        QWidget::keyPressEvent(event);
}

void DisplayPicture::setHover(std::optional<Handle> handle)
{
    const bool same = handle.has_value() == m_hover.has_value()
        && (!handle || (handle->vertical == m_hover->vertical && handle->edge == m_hover->edge));
    if (same)
        return;
    m_hover = handle;
    if (handle)
        setCursor(handle->vertical ? Qt::SizeHorCursor : Qt::SizeVerCursor);
    else
        unsetCursor();
    update();
}

void DisplayPicture::hoverHandle(bool vertical, double edge) { setHover(Handle{vertical, edge}); }

void DisplayPicture::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // Every press starts afresh; a drag whose release never arrived ends here.
    if (m_dragging && onDragEnd)
        onDragEnd();
    m_dragging = false;
    m_pressPoint = event->position();
    m_pressed = handleAt(event->position());
    m_pressedTile = m_pressed ? std::nullopt : tileAt(event->position());
    event->accept();
}

void DisplayPicture::mouseMoveEvent(QMouseEvent* event)
{
    m_pointer = event->position();
    if (!m_pressed) {
        if (!(event->buttons() & Qt::LeftButton))
            setHover(handleAt(event->position()));
        return;
    }
    const QPointF travel = event->position() - m_pressPoint;
    const double along = m_pressed->vertical ? travel.x() : travel.y();
    if (!m_dragging) {
        if (std::abs(along) < dragThreshold && std::abs(m_pressed->vertical ? travel.y() : travel.x()) < dragThreshold)
            return;
        m_dragging = true;
        if (onDragBegin)
            onDragBegin(m_pressed->vertical, m_pressed->edge);
    }
    const QRectF pic = pictureRect();
    const double extent = m_pressed->vertical ? pic.width() : pic.height();
    if (extent > 0 && onDragMove)
        onDragMove(m_pressed->edge + along / extent);
}

void DisplayPicture::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    const bool dragged = m_dragging;
    m_dragging = false;
    m_pressed.reset();
    if (dragged) {
        if (onDragEnd)
            onDragEnd();
    } else if (m_pressedTile && tileAt(event->position()) == m_pressedTile) {
        focusTile(m_pressedTile); // the keyboard goes on from the tile clicked
        if (onSelect)
            onSelect(*m_pressedTile);
    }
    m_pressedTile.reset();
    m_pointer = event->position();
    setHover(handleAt(event->position()));
}

void DisplayPicture::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    m_pointer.reset();
    if (!m_pressed)
        setHover(std::nullopt);
}

} // namespace panefit::ui
