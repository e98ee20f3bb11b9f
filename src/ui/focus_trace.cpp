/*
 * Watches the application's events through one filter and turns the release of a listed key into
 * one debug line about the focus. The category is tested once, at installation, so enabling it
 * afterwards adds no filter by itself. The filter only observes: every path returns false, and the
 * event goes on as usual.
 */
#include "ui/focus_trace.h"

#include "ui/kit/scroll_into_view.h"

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
    // "panefit::ui::BoardButton" becomes "BoardButton". Without a colon lastIndexOf() gives -1, so
    // mid(0) keeps the whole name.
    return name.mid(name.lastIndexOf(QLatin1Char(':')) + 1);
}

QString nameOf(const QWidget* widget)
{
    if (!widget)
        return QStringLiteral("-");
    if (!widget->objectName().isEmpty())
        return widget->objectName();
    // Stays "?" when no ancestor has a name either.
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

// The keys traced, by the word the trace names them with; none for the others.
const char* keyWord(int key)
{
    switch (key) {
    case Qt::Key_Tab: return "tab";
    // Qt reports Shift+Tab as its own key, so no modifier test is needed.
    case Qt::Key_Backtab: return "backtab";
    case Qt::Key_Return: return "return";
    case Qt::Key_Enter: return "enter";
    case Qt::Key_Escape: return "escape";
    case Qt::Key_Up: return "up";
    case Qt::Key_Down: return "down";
    case Qt::Key_PageUp: return "pageup";
    case Qt::Key_PageDown: return "pagedown";
    case Qt::Key_Home: return "home";
    case Qt::Key_End: return "end";
    default: return nullptr;
    }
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
        const char* word = keyWord(key->key());
        // A held key sends repeated releases marked as auto-repeat; skipping them leaves one line
        // for a long press.
        if (!word || key->isAutoRepeat())
            return false;
        // Without a focus widget the active window cannot be null here, since the watched widget
        // was just found equal to it.
        const QWidget* window = focus ? focus->window() : QApplication::activeWindow();
        // shownWhole() takes a reference, so the null test has to come first.
        const char* view = !focus ? "-" : shownWhole(*focus) ? "clear" : "covered";
        qCDebug(focusCategory).noquote() << word << classOf(window) << classOf(focus) << view << nameOf(focus);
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
