#include "ui/kit/return_press.h"

#include <QAbstractButton>
#include <QKeyEvent>

namespace panefit::ui {

namespace {

// Owned by its button, so it lives exactly as long as the button it serves.
class ReturnPress final : public QObject {
public:
    explicit ReturnPress(QAbstractButton& button) : QObject(&button), m_button(button) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != &m_button || event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        // A held key repeats; one press is one click.
        if (!key->isAutoRepeat() && m_button.isEnabled())
            m_button.click();
        event->accept();
        return true;
    }

private:
    QAbstractButton& m_button;
};

} // namespace

void clickOnReturn(QAbstractButton& button) { button.installEventFilter(new ReturnPress(button)); }

bool openOnKey(QKeyEvent& event, const std::function<void()>& open)
{
    const int key = event.key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Space)
        return false;
    if (!event.isAutoRepeat())
        open();
    event.accept();
    return true;
}

} // namespace panefit::ui
