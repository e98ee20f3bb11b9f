#pragma once

// A column's width under a display picture, drawn as a dimension line: a tick, a rule, a small
// box with the whole percent, a rule and a tick, filling the width its host gives it. The box is
// rewritten whenever the value changes; Return hands the typed percent (a plain number, no "%")
// as a fraction clamped to 0...1 to `commit`. Unreadable text commits nothing and stays as
// typed; focus loss commits nothing.

#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;

namespace panefit::ui {

class DimensionField final : public QWidget {
    Q_OBJECT
public:
    explicit DimensionField(QWidget* parent = nullptr);

    void setValue(double fraction);
    QLineEdit* box() const { return m_box; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    std::function<void(double)> commit;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QRect boxPlate() const;
    void refreshBoxColours();

    QLineEdit* m_box;
    std::optional<double> m_value;
};

} // namespace panefit::ui
