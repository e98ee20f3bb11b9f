#include "ui/focus_trace.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QWidget>

namespace panefit::ui {

namespace {

Q_LOGGING_CATEGORY(focusCategory, "panefit.focus", QtWarningMsg)

QString classOf(const QWidget* widget)
{
    if (!widget)
        return QStringLiteral("-");
    const QString name = QString::fromLatin1(widget->metaObject()->className());
    return name.mid(name.lastIndexOf(QLatin1Char(':')) + 1);
}

QString nameOf(const QWidget* widget)
{
    if (!widget)
        return QStringLiteral("-");
    if (!widget->objectName().isEmpty())
        return widget->objectName();
    QString named = QStringLiteral("?");
    for (const QWidget* up = widget->parentWidget(); up; up = up->parentWidget()) {
        if (!up->objectName().isEmpty()) {
            named = up->objectName();
            break;
        }
    }
    const QString accessible = widget->accessibleName();
    return named + QLatin1Char('/') + classOf(widget) +
           (accessible.isEmpty() ? QString() : QLatin1Char('[') + accessible + QLatin1Char(']'));
}

class FocusTrace final : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The release comes once the press was handled, whichever control took the press: one
        // line per key, at its first delivery (to the focused control, else the window).
        if (event->type() != QEvent::KeyRelease || !watched->isWidgetType())
            return false;
        const QWidget* focus = QApplication::focusWidget();
        if (watched != (focus ? focus : QApplication::activeWindow()))
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab) || key->isAutoRepeat())
            return false;
        const QWidget* window = focus ? focus->window() : QApplication::activeWindow();
        qCDebug(focusCategory).noquote() << (key->key() == Qt::Key_Tab ? "tab" : "backtab") << classOf(window)
                                         << classOf(focus) << nameOf(focus);
        return false;
    }
};

} // namespace

void installFocusTrace(QObject& application)
{
    if (focusCategory().isDebugEnabled())
        application.installEventFilter(new FocusTrace(&application));
}

} // namespace panefit::ui
