#pragma once

// One of Panefit's symbols in a fixed box, tinted at paint time with a colour of the widget's
// palette (or a fixed colour), so it follows the scheme.

#include "ui/kit/tokens.h"

#include <QWidget>

#include <string>

namespace panefit {

class SymbolIcon final : public QWidget {
    Q_OBJECT
public:
    // `size` is the symbol's side, drawn centred in a box `box` wide and at least `size` high.
    SymbolIcon(std::string name, double size, int box, QColor ui::Board::Palette::*ink, QWidget* parent = nullptr);
    SymbolIcon(std::string name, double size, int box, QColor fixed, QWidget* parent = nullptr);

    void setSymbol(std::string name, QColor ui::Board::Palette::*ink);
    void setSymbol(std::string name, QColor fixed);
    const std::string& symbol() const { return m_name; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string m_name;
    double m_size;
    int m_box;
    QColor ui::Board::Palette::*m_ink = nullptr;
    QColor m_fixed;
};

} // namespace panefit
