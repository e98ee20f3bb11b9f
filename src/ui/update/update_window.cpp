#include "ui/update/update_window.h"

#include "ui/update/update_sheet.h"
#include "ui/update/update_sheet_texts.h"
#include "ui/window_fit.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace panefit::ui {

UpdateWindow::UpdateWindow(UpdateSession& session, DesktopServices& desktop, std::function<void()> closeRequested)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_closeRequested(std::move(closeRequested))
{
    setObjectName(QStringLiteral("updateWindow"));
    setWindowTitle(QStringLiteral("Panefit Update"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_sheet = new UpdateSheet(session, desktop, this);
    layout->addWidget(m_sheet);
    setFixedSize(updateSheet::width, m_sheet->height());
    connect(m_sheet, &UpdateSheet::heightChanged, this,
            [this](int height) { setFixedSize(QSize(updateSheet::width, height).boundedTo(m_room)); });
}

void UpdateWindow::present()
{
    if (!m_placed) {
        m_placed = true;
        if (const std::optional<WindowRoom> room = openingRoom()) {
            // Every later stage stays within the room of the screen the window opened on.
            m_room = contentRoom(*room);
            m_sheet->setHeightLimit(m_room.height());
            openFixed(*this, QSize(updateSheet::width, m_sheet->height()));
        }
    }
    show();
    raise();
    activateWindow();
}

// Escape and Return answer the stage wherever the focus is. A key that a control of the sheet
// leaves has come up through the sheet, which answered it where it could; the window gets a key
// first only while nothing has the focus. The sheet is asked, never sent the event: a key it
// leaves would climb back to this window and be sent down again, round and round. A stage with
// no cancel button (up to date) leaves Escape to the window, which closes as by its close button.
void UpdateWindow::keyPressEvent(QKeyEvent* event)
{
    if (m_sheet->answer(*event))
        return;
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void UpdateWindow::closeEvent(QCloseEvent* event)
{
    // Hiding is the driver's: it answers the engine first.
    event->ignore();
    if (m_closeRequested)
        m_closeRequested();
}

} // namespace panefit::ui
