#pragma once

// A 1-px line of the `hairline` colour across (horizontal) or down (vertical) its parent: the
// rules between the list and the editor, under the list, and under the editor's header.

#include <QWidget>

namespace panefit::ui {

class HairlineRule final : public QWidget {
    Q_OBJECT
public:
    explicit HairlineRule(Qt::Orientation orientation, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace panefit::ui
