#pragma once

// One of Panefit's symbols at a fixed size, centred in its frame and tinted at every paint with
// a colour taken from the palette of its scheme (or a fixed colour), so it follows a switch of
// appearance.

#include "ui/kit/tokens.h"

#include <QWidget>

#include <functional>
#include <string>
#include <string_view>

namespace panefit {

class TourSymbol final : public QWidget {
    Q_OBJECT
public:
    using Colour = std::function<QColor(const ui::Board::Palette&)>;

    // The frame is `frame` (defaults to size x size); the symbol is `size` square in its middle.
    TourSymbol(std::string_view name, double size, Colour colour, QSize frame = {}, QWidget* parent = nullptr);

    const std::string& name() const { return m_name; }
    QColor colour() const;

    QSize sizeHint() const override { return m_frame; }
    QSize minimumSizeHint() const override { return m_frame; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string m_name;
    double m_size;
    Colour m_colour;
    QSize m_frame;
};

} // namespace panefit
