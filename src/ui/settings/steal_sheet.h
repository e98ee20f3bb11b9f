#pragma once

// The card that asks before a key combination moves from the owner that holds it to the one that
// asked for it: "SHORTCUT IN USE", the combination as key caps followed by whom it belongs to,
// the question, and Cancel (Escape) or Move It (Return). The combination's caps come from its
// parts and the owners' names stay plain text, whatever characters they hold.
//
//   +------------------------------------------+   460 wide, on the ground with a 28-px grid
//   | 26  SHORTCUT IN USE                   26 |   22 above and below, 14 between items
//   |     [Ctrl][]] is currently assigned to … |
//   |     ===================================  |   a 3-px rule in `fore`
//   |     Move it to …? … will be left with …  |
//   |                       [CANCEL] [MOVE IT] |
//   +------------------------------------------+

#include "model/app_model.h"

#include <QWidget>

namespace panefit {

namespace ui {
class BoardButton;
class KeyCaps;
class KitLabel;
} // namespace ui

class StealSheet final : public QWidget {
    Q_OBJECT
public:
    StealSheet(AppModel& model, const ShortcutSteal& steal, QWidget* parent = nullptr);

    const ShortcutSteal& steal() const { return m_steal; }
    // Leaves both owners as they were.
    void cancel();
    // Moves the combination.
    void moveIt();

    ui::KeyCaps* caps() const { return m_caps; }
    // The words after the caps, one label each, as shown.
    QString assignedText() const;
    QString questionText() const;
    ui::BoardButton* cancelButton() const { return m_cancel; }
    ui::BoardButton* moveButton() const { return m_move; }

    static constexpr int fixedWidth = 460;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    AppModel& m_model;
    ShortcutSteal m_steal;
    ui::KeyCaps* m_caps;
    QWidget* m_sentence;
    ui::KitLabel* m_question;
    ui::BoardButton* m_cancel;
    ui::BoardButton* m_move;
};

} // namespace panefit
