#pragma once

// One row of the Layouts pane's list: a display icon (a warning display when the layout was made
// for other displays than the connected ones), the layout's name with a dot while it is edited,
// and the names of its displays below. The selected row sits on the accent colour. Its context
// menu offers Apply, Duplicate and Delete.
//
//   +----------------------------------------------------+
//   | 13 [icon 12] 9 Name (bodyMedium) 6 (dot 6)      13 |   8 above and below
//   |                Display + Display (monoSmall)       |   1 between the lines
//   +----------------------------------------------------+

#include "model/layouts_pane_state.h"

#include <QAbstractButton>

namespace panefit::ui {

class LayoutListRow final : public QAbstractButton {
    Q_OBJECT
public:
    explicit LayoutListRow(const LayoutRow& row, QWidget* parent = nullptr);

    // Repaints only when something shown changed.
    void setRow(const LayoutRow& row);
    const LayoutRow& row() const { return m_row; }

    // Where the edited dot is drawn (empty while the layout is not edited).
    QRectF dotRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void applyRequested(const panefit::Uuid& id);
    void duplicateRequested(const panefit::Uuid& id);
    void deleteRequested(const panefit::Uuid& id);

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;
    void nextCheckState() override {} // selection is the pane's to change

private:
    void refreshAccessibility();

    LayoutRow m_row;
};

} // namespace panefit::ui
