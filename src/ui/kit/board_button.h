#pragma once

// The kit's push button: a capitalised, tracked label on a plate with 5-px corners. `primary`
// is accent-filled (lighter while held down), `secondary` a pale outlined plate. It never wraps
// or truncates its label: a longer title makes a wider button. Disabled, it is drawn at 40 %.
//
//   +-------------------------------+
//   | 13 |  LABEL (kicker, 1.2) | 13 |   7 px above and below the label
//   +-------------------------------+

#include <QAbstractButton>

namespace panefit::ui {

class BoardButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Kind { primary, secondary };

    explicit BoardButton(const QString& title, Kind kind = Kind::secondary, QWidget* parent = nullptr);

    Kind kind() const { return m_kind; }
    void setKind(Kind kind);

    // Text drawn 6 px after the capitalised title exactly as given: a version is not a word, so
    // "Install" + "v2.4" reads INSTALL v2.4, never V2.4.
    void setVerbatimTail(const QString& tail);
    QString verbatimTail() const { return m_tail; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Kind m_kind;
    QString m_tail;
};

} // namespace panefit::ui
