#pragma once

// The column widths of a display's grid right under its picture: one dimension field per column,
// each as wide as its column of the picture's width (at least 30, so a narrow column's box can
// still be read), 3 apart. Shown by the card only for a grid of two or more columns.

#include <QWidget>

#include <functional>
#include <vector>

namespace panefit::ui {

class DimensionField;

class ColumnStrip final : public QWidget {
    Q_OBJECT
public:
    explicit ColumnStrip(QWidget* parent = nullptr);

    void setColumns(const std::vector<double>& widths);
    const std::vector<DimensionField*>& fields() const { return m_fields; }

    // The width the columns share, when the picture above is narrower than the strip (its
    // height cap binds): the fields then stay under the picture's columns. Re-read at place().
    std::function<int()> span;
    void place();

    // Column `index` was given a width.
    std::function<void(int index, double fraction)> commit;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:

    std::vector<double> m_widths;
    std::vector<DimensionField*> m_fields;
};

} // namespace panefit::ui
