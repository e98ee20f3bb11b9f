#pragma once

// A text label of the kit: a type step and a colour token, re-coloured whenever the scheme
// changes. Plain text by default, since labels show data (names, titles, notices) that must
// never be read as markup.

#include "ui/kit/paint.h"

#include <QLabel>

namespace panefit::ui {

// Sets `widget`'s text roles to the ink of its scheme; false when they already were.
bool applyInk(QWidget* widget, Ink ink);

class KitLabel : public QLabel {
    Q_OBJECT
public:
    KitLabel(const QString& text, TypeStep step, Ink ink, QWidget* parent = nullptr);

    void setInk(Ink ink);
    Ink ink() const { return m_ink; }

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refreshColour();
    void followDirection();

    Ink m_ink;
    // The label stands at the leading edge, set to the right one for a right-to-left interface.
    bool m_mirroredLeading = false;
};

// One line of tracked capitals (kickers, "SETTINGS"), never wrapped or cut: its minimum width is
// its text's width.
class KickerText : public QWidget {
    Q_OBJECT
public:
    KickerText(const QString& text, TypeStep step, double tracking, Ink ink, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }
    void setInk(Ink ink);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // The distance from the top to the text's baseline.
    int baseline() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    TypeStep m_step;
    double m_tracking;
    Ink m_ink;
};

} // namespace panefit::ui
