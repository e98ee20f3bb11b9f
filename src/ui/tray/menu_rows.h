#pragma once

// The renderer of the custom rows of Panefit's menus. A row is an ordinary QAction of a RowMenu:
// it keeps its own payload, shortcut and trigger, and MenuRows only says how it looks: an icon
// slot, the title (bold or tinted), an optional second line, and a right-aligned part of key caps
// or short text. The status menu's fill registers one row per action, then lays every menu out
// once (submenus before their parent); painting looks the row up by its action.
//
// Geometry, in device-independent pixels, across one row:
//
//   | lead | icon slot | title ............ gap ...... trailing | tail |
//     12      21                            >= 24                 22
//
// A right-to-left menu draws the row mirrored: the icon at the right, the trailing part at the
// left. What is drawn inside each part is not mirrored (an icon, the order of key caps), and each
// text keeps the direction of its own letters, so "Settings…" keeps its dots at its end.
//
// The tab stop is where the trailing parts end: the widest row's needs, or what the minimum width
// leaves once lead and tail are taken. A menu that other content makes wider moves every trailing
// part to its right edge, as the parts are drawn against the row's right edge. No row is wider
// than the maximum width (40 em): a longer title is cut in its middle, so its start and its end
// still tell similar names apart, and the trailing part stays whole.
//
// Main thread only.

#include "ui/tray/menu_row.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QPalette>
#include <QPointer>
#include <QSet>
#include <QSize>
#include <QString>

#include <functional>
#include <vector>

class QAction;
class QMenu;
class QPainter;
class QRect;

namespace panefit {

class MenuRows {
public:
    struct Style {
        int capHeight = 19;       // height of a key cap, and the least height of a row's first line
        int capGap = 2;           // space between two caps
        qreal capCornerRadius = 3;
        QFont glyphFont;          // caps whose label is one of `glyphs`
        QFont nameFont;           // every other cap (Ctrl, Alt, letters, key names)
        QSet<QString> glyphs;
        QFont trailingFont;       // a text trailing part
        QFont titleFont;          // the title; its size also sets the second line and the icons
        int iconSlot = 21;
        int gap = 24;             // least space between the title and the trailing part
    };
    // The style of Panefit's menus, from the application's font; built on each call, so a font set
    // later (the interface kit's) is taken up by the next fill.
    static Style applicationStyle();

    // Lead and tail of a row together (see the diagram above).
    static constexpr int chrome = 34;
    static constexpr int lead = 12;

    // Draws a named symbol as an alpha mask of the given pixel size; a null image when the set has
    // no such symbol (the slot is then left empty and the title still starts after it).
    using SymbolSource = std::function<QImage(const QString& name, const QSize& pixels)>;

    // Panefit's own symbol set, each mask drawn once per source: keep one source across fills.
    static SymbolSource kitSymbols();

    explicit MenuRows(Style style = applicationStyle(), SymbolSource symbols = kitSymbols());

    const Style& style() const { return m_style; }

    // Registers the row an action shows; replaces an earlier one. The action's own text becomes
    // its accessible title: the row's title, ". " and the second line when there is one; its tool
    // tip the spoken form of the trailing part.
    void add(QAction* action, MenuRow row);
    // The row of an action; nothing for an action without one.
    const MenuRow* row(const QAction* action) const;
    // The row's title, else the action's own text.
    QString title(const QAction* action) const;

    // The least width a menu of rows takes (15 em), and the most a row takes (40 em), in the
    // title font's em.
    int minimumMenuWidth() const;
    int maximumRowWidth() const;

    // Measures the rows of `menu` (only its own actions), fixes its tab stop and returns the width
    // the menu takes: the larger of what its content needs and `minimumWidth`, its rows no wider
    // than maximumRowWidth().
    int layout(QMenu* menu, int minimumWidth);
    // The tab stop fixed by the last layout() of this menu (0 before).
    int tabLocation(const QMenu* menu) const { return m_tabs.value(menu, 0); }

    // The title as a row of that width shows it: whole, or cut in the middle with "…".
    QString shownTitle(const QAction* action, int rowWidth) const;
    // The size of a row's item and its painting; `enabled` and `highlighted` are the item's state.
    QSize sizeOf(const QAction* action, const QMenu* menu) const;
    void paint(QPainter& painter, const QRect& rect, const QAction* action, const QPalette& palette, bool enabled,
               bool highlighted, Qt::LayoutDirection direction = Qt::LeftToRight) const;

    // Width of each cap: its label's width in its font + 8, never narrower than capHeight.
    std::vector<int> capWidths(const std::vector<QString>& labels) const;
    // Width of the whole trailing part.
    int trailingWidth(const MenuTrailing& trailing) const;
    // The spoken form of key-cap labels: each known label by its name, joined by spaces.
    static QString spoken(const std::vector<QString>& labels);

    // The colours rows are drawn in (what needs attention takes the palette's attentionType).
    static QColor accent() { return QColor(0xFD, 0x5A, 0x1E); }

private:
    QFont rowFont(const MenuRow& row) const;
    QFont secondLineFont() const;
    int firstLineHeight(const MenuRow& row) const;
    // Where the title stands in a row's first line.
    QRectF titleArea(const QRect& line, const MenuRow& row) const;
    QImage symbolMask(const QString& name, const QSize& pixels) const;
    // The icon stands at the slot's leading edge: its left, or its right when `mirrored`.
    void paintIcon(QPainter& painter, const QRect& slot, const MenuRow& row, const QColor& ink, bool highlighted,
                   bool mirrored) const;
    void paintCaps(QPainter& painter, const QRect& area, const std::vector<QString>& labels, const QPalette& palette,
                   bool enabled, bool highlighted) const;

    Style m_style;
    SymbolSource m_symbols;
    QHash<const QAction*, MenuRow> m_rows;
    QHash<const QMenu*, int> m_tabs;
};

} // namespace panefit
