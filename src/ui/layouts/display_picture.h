#pragma once

// The scaled picture of one display in the layout editor: its panes as tiles (icon, name, title
// rule and size as the tile's room allows), and a handle on every inner edge that the mouse drags
// to resize all the panes on both sides of it. A click on a tile selects its pane.
//
// The picture only draws and reports: the press, each move and the release of an edge drag, and
// the tile clicked, go to the callbacks; its host stores the changes and hands the new panes back.
// A drag starts once the pointer has moved 1 pixel (Qt's start-drag distance is far coarser), and
// the resize cursor is set and unset on the picture itself.
//
// From the keyboard the tiles are Tab stops of their own, in reading order (top to bottom, then
// left to right): the focused tile wears the focus ring, and Return or Space on it reports it
// to be filled.

#include "engine/screens.h"
#include "engine/window_layout.h"

#include <QWidget>

#include <functional>
#include <optional>

class QIcon;

namespace panefit::ui {

class AppIconCache;

class DisplayPicture final : public QWidget {
    Q_OBJECT
public:
    // `icons` gives the tiles their applications' icons; it outlives the picture.
    explicit DisplayPicture(AppIconCache& icons, QWidget* parent = nullptr);

    // The display's size (for its shape), its panes in layout order, its inner edges and the
    // selected pane. Repaints only when something differs.
    void setContent(const DisplayKey& key, std::vector<Pane> panes, PaneEdges edges, std::optional<Uuid> selected);

    std::function<void(const Uuid&)> onSelect;
    // Return or Space on the focused tile.
    std::function<void(const Uuid&)> onActivate;
    // A press on a handle that moved: the edge's axis and its position as drawn.
    std::function<void(bool vertical, double edge)> onDragBegin;
    // The position the pointer asks of the edge, as a fraction of the display.
    std::function<void(double target)> onDragMove;
    std::function<void()> onDragEnd;

    // The picture's own rectangle inside the widget: the widget's width at the display's shape,
    // at most 132 px high, then as wide as that height allows, at the left.
    QRectF pictureRect() const;
    // Where the handle of an edge lies, for tests and the gallery.
    QRectF handleRect(bool vertical, double edge) const;
    // Shows the handle as if the pointer were over it (the gallery's picture of a hover).
    void hoverHandle(bool vertical, double edge);
    // The tile the keyboard is on (with the focus ring while the picture has the focus).
    const std::optional<Uuid>& focusedTile() const { return m_focusedTile; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {60, 20}; }

    static constexpr double maxHeight = 132;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    struct Handle {
        bool vertical;
        double edge;
    };
    std::optional<Handle> handleAt(const QPointF& point) const;
    std::optional<Uuid> tileAt(const QPointF& point) const;
    void setHover(std::optional<Handle> handle);
    // The panes' indices in Tab order.
    std::vector<std::size_t> tabOrder() const;
    void focusTile(std::optional<Uuid> id);
    double aspect() const; // width over height

    AppIconCache& m_icons;
    DisplayKey m_key;
    std::vector<Pane> m_panes;
    PaneEdges m_edges;
    std::optional<Uuid> m_selected;
    std::optional<Handle> m_hover;
    std::optional<QPointF> m_pointer; // where the pointer rests over the picture

    // The press on a handle, until release; `dragging` once it moved 1 pixel.
    std::optional<Handle> m_pressed;
    QPointF m_pressPoint;
    bool m_dragging = false;
    std::optional<Uuid> m_pressedTile;
    std::optional<Uuid> m_focusedTile;
};

// One tile's drawing, also for the gallery: `rect` is the tile's frame, `icon` the pane's
// application's icon (null when there is none or the application is not installed).
void paintPaneTile(QPainter& painter, const QRectF& rect, const Pane& pane, bool selected, const QIcon& icon,
                   const QWidget* host);

} // namespace panefit::ui
