#pragma once

// The layout's name in the editor's header: the kit's field with a large condensed face and a
// pencil, outlined in `control`, or 2 px of `accentType` while it has focus. A click anywhere on
// the plate focuses it; every keystroke is reported through textEdited, and the model's name is
// echoed back only when it differs, so the caret stays where the user left it.
//
//   +----------------------------------------------+
//   | 11 | name (20 px condensed) | 8 | pencil | 11 |   6 above and below
//   +----------------------------------------------+

#include "ui/kit/board_field.h"

namespace panefit::ui {

class LayoutNameBox final : public BoardField {
    Q_OBJECT
public:
    explicit LayoutNameBox(QWidget* parent = nullptr);

    void setName(const QString& name) { setText(name); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace panefit::ui
