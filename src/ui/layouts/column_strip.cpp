/*
 * Keeps one DimensionField per column and places them by hand, left to right, at widths taken from
 * the columns' fractions.
 */
#include "ui/layouts/column_strip.h"

#include "ui/layouts/dimension_field.h"

#include <algorithm>

namespace panefit::ui {

namespace {
constexpr int gap = 3;
constexpr int narrowest = 30;
} // namespace

ColumnStrip::ColumnStrip(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(22);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ColumnStrip::setColumns(const std::vector<double>& widths)
{
    while (m_fields.size() > widths.size()) {
        delete m_fields.back();
        m_fields.pop_back();
    }
    while (m_fields.size() < widths.size()) {
        const int index = static_cast<int>(m_fields.size());
        auto* field = new DimensionField(this);
        field->commit = [this, index](double fraction) {
            // Looked up when the field commits, so the host may set `commit` after the fields
            // exist.
            if (commit)
                commit(index, fraction);
        };
        field->show();
        m_fields.push_back(field);
    }
    for (std::size_t i = 0; i < widths.size(); ++i)
        m_fields[i]->setValue(widths[i]);
    // place() indexes m_widths by field, so both lists need equal length first.
    m_widths = widths;
    place();
}

void ColumnStrip::resizeEvent(QResizeEvent*) { place(); }

void ColumnStrip::place()
{
    // Each field gives up one gap, so one is added back: a span of 300 halved gives 303 * 0.5 - 3
    // = 148 per field.
    const int shared = span ? std::min(span() + gap, width()) : width();
    int x = 0;
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        const int w = std::max(static_cast<int>(m_widths[i] * shared - gap), narrowest);
        m_fields[i]->setGeometry(x, 0, w, height());
        x += w + gap;
    }
}

} // namespace panefit::ui
