#pragma once

// The layout's name in the editor's header: a large condensed single-line field with a pencil,
// on a raised plate outlined in `control`, or 2 px of `accentType` while it has focus. A click
// anywhere on the plate focuses the field. Every keystroke is reported through textEdited; the
// model's name is echoed back only when it differs, so the caret stays where the user left it.
//
//   +----------------------------------------------+
//   | 11 | name (20 px condensed) | 8 | pencil | 11 |   6 above and below
//   +----------------------------------------------+

#include <QWidget>

class QLineEdit;

namespace panefit::ui {

class LayoutNameBox final : public QWidget {
    Q_OBJECT
public:
    explicit LayoutNameBox(QWidget* parent = nullptr);

    QLineEdit* entry() const { return m_entry; }
    void setName(const QString& name);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void textEdited(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshEntryPalette();

    QLineEdit* m_entry;
};

} // namespace panefit::ui
