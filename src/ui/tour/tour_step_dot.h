#pragma once

// One step dot of the tour's footer: a 7-px circle in a 22 x 28 clickable area, filled in the
// accent while its page is on show (checked) and a faint grey otherwise. Assistive technology
// reads it as a button named after its page's step.

#include <QAbstractButton>

namespace panefit {

class TourStepDot final : public QAbstractButton {
    Q_OBJECT
public:
    explicit TourStepDot(const QString& stepName, QWidget* parent = nullptr);

    QSize sizeHint() const override { return {22, 28}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override {}
};

} // namespace panefit
