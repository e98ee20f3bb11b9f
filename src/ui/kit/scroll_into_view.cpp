#include "ui/kit/scroll_into_view.h"

#include <QScrollArea>
#include <QWidget>

namespace panefit::ui {

void scrollIntoView(QWidget& widget, const QWidget* within)
{
    for (QWidget* up = widget.parentWidget(); up && up != within; up = up->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(up))
            area->ensureWidgetVisible(&widget);
}

} // namespace panefit::ui
