#pragma once

// The banner at the head of the tray menu: the logo mark on its tile and "PANEFIT" in condensed
// capitals on an ink band that stays dark in both schemes, with a 2-px accent rule along its
// bottom. At least 276 px wide; wider menus stretch the band, the content stays at the leading
// edge.
//
//   | 13 [mark 30] 11 PANEFIT ..........(>= 12) 13 |   11 px above and below
//   |=============== accent rule, 2 px ============|

#include <QWidget>

namespace panefit::ui {

class MenuHeader : public QWidget {
    Q_OBJECT
public:
    explicit MenuHeader(QWidget* parent = nullptr);

    static constexpr int minimumWidth = 276;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace panefit::ui
