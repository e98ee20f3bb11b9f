#pragma once

// A sheet inside the settings window: a scrim over the whole window with a card centred on it.
// While shown it owns Escape (the card's cancel) and Return (its default action, when it has
// one), and clicks on the scrim do nothing, so the page beneath cannot be used. It is modal for
// the keyboard too: Tab and Shift+Tab go round the card's controls in reading order, and no
// shortcut of the window fires while the focus is in the sheet. When it goes, the focus goes back
// to the control that had it when the sheet came, so the next key acts where the user left off.

#include <QPointer>
#include <QWidget>

#include <functional>

namespace panefit {

class SheetOverlay final : public QWidget {
    Q_OBJECT
public:
    // Covers `window` and follows its size; hidden until shown.
    explicit SheetOverlay(QWidget* window);

    // Takes the card (the overlay owns it); replaces any card shown before.
    void setCard(QWidget* card);
    QWidget* card() const { return m_card; }

    std::function<void()> onEscape;
    std::function<void()> onReturn;

    // Shows the overlay over everything else of the window and gives the focus, with its ring, to
    // `focus` (the card's control that Return presses, where it has one), else to the card's first
    // control in reading order, so the first key acts where the ring shows.
    void present(QWidget* focus = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void place();

    QWidget* m_card = nullptr;
    // The window's focus before the sheet came; nothing once it is gone.
    QPointer<QWidget> m_before;
};

} // namespace panefit
