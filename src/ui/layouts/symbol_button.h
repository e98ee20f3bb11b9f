#pragma once

// A borderless button that shows one of Panefit's symbols centred in a small frame (the list's
// add and remove buttons, undo and redo). The symbol is `fore` at rest, on a faint plate while
// hovered or held, and drawn at 40 % while disabled.
//
//   +--------------+
//   |   [symbol]   |   28 x 24, symbol 14 px
//   +--------------+

#include <QAbstractButton>

#include <string>

namespace panefit::ui {

class SymbolButton final : public QAbstractButton {
    Q_OBJECT
public:
    SymbolButton(std::string symbol, const QString& help, QWidget* parent = nullptr);

    QSize sizeHint() const override { return QSize(28, 24); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    std::string m_symbol;
    bool m_hovered = false;
};

} // namespace panefit::ui
