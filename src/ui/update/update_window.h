#pragma once

// The update window: the update sheet in a window titled "Panefit Update" with only a close
// button, as wide as the sheet and as tall as its stage needs, as far as its screen has room. Its
// close button, and Escape where the stage has no cancel button, ask the owner instead of closing.

#include <QWidget>

#include <functional>

namespace panefit {
class UpdateSession;
}

namespace panefit::ui {

class DesktopServices;
class UpdateSheet;

class UpdateWindow : public QWidget {
    Q_OBJECT
public:
    UpdateWindow(UpdateSession& session, DesktopServices& desktop, std::function<void()> closeRequested);

    UpdateSheet* sheet() const { return m_sheet; }
    // Shows the window centred the first time, within the room its screen leaves (shorter than
    // the stage asks for where there is less), then raises and activates it.
    void present();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    UpdateSheet* m_sheet;
    std::function<void()> m_closeRequested;
    bool m_placed = false;
    // The largest content the screen it opened on holds.
    QSize m_room{QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
};

} // namespace panefit::ui
