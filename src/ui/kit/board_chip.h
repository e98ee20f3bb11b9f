#pragma once

// A small tag in tracked capitals: accent-filled when selected, outlined when not. With an
// action it is a button; without one it only shows a state and lets the pointer through to
// whatever lies beneath. No disabled or pressed look of its own.
//
//   +----------------------------+
//   | 11 | TITLE (kicker, 1.2) | 11 |   6 px above and below
//   +----------------------------+

#include <QAbstractButton>

#include <functional>

namespace panefit::ui {

class BoardChip : public QAbstractButton {
    Q_OBJECT
public:
    BoardChip(const QString& title, bool selected, std::function<void()> action = {}, QWidget* parent = nullptr);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    bool hasAction() const { return static_cast<bool>(m_action); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_selected;
    std::function<void()> m_action;
};

} // namespace panefit::ui
