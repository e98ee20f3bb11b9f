/*
 * Climbs a widget's chain of parents and, at each scroll area on the way, either scrolls it to
 * show the widget or tests whether it shows. Both walks hand the same content rows and
 * ScrollFade::room() to the fade helpers, so they judge clearance alike. An area without a fade is
 * left to Qt's own scrolling.
 */
#include "ui/kit/scroll_into_view.h"

#include "ui/kit/scroll_fade.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

namespace panefit::ui {

namespace {

// The rows `widget` spans in `area`'s content.
std::pair<int, int> rowsIn(const QScrollArea& area, const QWidget& widget)
{
    const int top = widget.mapTo(area.widget(), QPoint(0, 0)).y();
    return {top, top + widget.height()};
}

} // namespace

void scrollIntoView(QWidget& widget, const QWidget* within)
{
    for (QWidget* up = widget.parentWidget(); up && up != within; up = up->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(up);
        if (!area)
            continue;
        const ScrollFade* fade = area->widget() ? ScrollFade::of(*area) : nullptr;
        if (!fade) {
            area->ensureWidgetVisible(&widget);
            continue;
        }
        // Across as Qt does it; down only as far as the fades ask.
        area->ensureWidgetVisible(&widget, 50, 0);
        // Rows are counted in the content, so Qt's scroll just above leaves them unchanged;
        // bar->value() is read after it and is where the search for a clear value starts.
        const auto [top, bottom] = rowsIn(*area, widget);
        QScrollBar* bar = area->verticalScrollBar();
        bar->setValue(clearScrollValue(fade->room(), bar->value(), top, bottom));
    }
}

bool shownWhole(const QWidget& widget)
{
    for (const QWidget* up = widget.parentWidget(); up; up = up->parentWidget()) {
        const auto* area = qobject_cast<const QScrollArea*>(up);
        // The area's own parts, such as its scroll bars, are not inside its content, and mapTo()
        // needs an ancestor to map to.
        if (!area || !area->widget() || !area->widget()->isAncestorOf(&widget))
            continue;
        if (!area->viewport()->rect().contains(QRect(widget.mapTo(area->viewport(), QPoint(0, 0)), widget.size())))
            return false;
        if (const ScrollFade* fade = ScrollFade::of(*area)) {
            const auto [top, bottom] = rowsIn(*area, widget);
            if (!standsClear(fade->room(), area->verticalScrollBar()->value(), top, bottom))
                return false;
        }
    }
    return true;
}

} // namespace panefit::ui
