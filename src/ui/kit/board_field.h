#pragma once

// The kit's one-line text field: a frameless QLineEdit on a raised plate with 5-px corners,
// outlined in `control`, or 1.5 px of `accentType` while it has focus. A click anywhere on the
// plate, padding included, focuses the entry. Every keystroke is reported through textEdited
// (never the echo of setText); Return reports submitted; losing focus reports nothing.
//
//   +----------------------------+
//   | 7 | entry               | 7 |   4 px above and below
//   +----------------------------+

#include "ui/kit/tokens.h"

#include <QWidget>

#include <optional>

class QLineEdit;

namespace panefit::ui {

class BoardField : public QWidget {
    Q_OBJECT
public:
    explicit BoardField(const QString& prompt, TypeStep font = TypeStep::body, Qt::Alignment alignment = Qt::AlignLeft,
                        std::optional<int> width = std::nullopt, QWidget* parent = nullptr);

    QString text() const;
    // Changes the text only when it differs, so the caret stays where the user left it.
    void setText(const QString& text);
    QLineEdit* entry() const { return m_edit; }

    QSize sizeHint() const override;

signals:
    void textEdited(const QString& text);
    void submitted();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshEntryPalette();

    QLineEdit* m_edit;
    std::optional<int> m_width;
};

} // namespace panefit::ui
