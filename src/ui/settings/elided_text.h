#pragma once

// One line of plain text that never widens its row: cut with "…" at its end when the room is
// short. For data from other programs (window titles, application names), which is never read
// as markup and may be of any length.

#include "ui/kit/paint.h"

#include <QWidget>

namespace panefit {

class ElidedText final : public QWidget {
    Q_OBJECT
public:
    // `widest` caps the natural width (0: the text's own width).
    ElidedText(const QString& text, ui::TypeStep step, ui::Ink ink, int widest = 0, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    // What fits now, as drawn.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    ui::Ink m_ink;
    int m_widest;
};

} // namespace panefit
