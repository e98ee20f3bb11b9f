#pragma once

// The scrolled column of cards most panes are: no frame, a vertical scroll bar always shown, the
// cards 26 px from either side and 16 apart, 24 px below the last, and the kit's edge fades.

#include <QScrollArea>
#include <QVBoxLayout>

#include <string_view>

namespace panefit {

class CardList final : public QScrollArea {
    Q_OBJECT
public:
    // Named "<view>.list".
    CardList(std::string_view view, QWidget* parent = nullptr);

    // The column the cards stand in (their parent).
    QWidget* column() const { return m_column; }
    // Adds a card (or any row) below the others.
    void addCard(QWidget* card);

private:
    QWidget* m_column;
    QVBoxLayout* m_layout;
};

} // namespace panefit
