/*
 * Joins a small text box to a fraction. setValue() writes the percent text into the box, and
 * Return passes the typed text through submitPercent() to `commit`. The last value set is kept in
 * m_value, both to skip needless rewrites and to give submitPercent() the value to compare or fall
 * back on.
 */
#include "ui/layouts/percent_field.h"

#include "model/percent_text.h"
#include "ui/kit/board_field.h"
#include "ui/kit/kit_label.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>

namespace panefit::ui {

PercentField::PercentField(const QString& label, int width, QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    if (!label.isEmpty())
        row->addWidget(new KitLabel(label, TypeStep::caption, Ink::muted, this), 0, Qt::AlignVCenter);
    m_box = new BoardField(QString(), TypeStep::mono, Qt::AlignRight, width, this);
    row->addWidget(m_box, 0, Qt::AlignVCenter);
    row->addWidget(new KitLabel(QStringLiteral("%"), TypeStep::caption, Ink::muted, this), 0, Qt::AlignVCenter);
    row->addStretch(1);
    setFieldEnabled(true);
    connect(m_box, &BoardField::submitted, this, [this] {
        // `commit` is read on each Return, so the owner may assign it after construction. Text
        // handed back replaces what was typed; no result leaves the box alone.
        if (const auto held = submitPercent(m_box->text().toStdString(), true, commit, m_value))
            m_box->setText(QString::fromStdString(*held));
    });
}

void PercentField::setValue(double fraction)
{
    // NaN is unequal to itself, so it needs its own test or it would rewrite the box on every
    // call. Skipping equal values also spares half-typed text.
    if (m_value && (*m_value == fraction || (std::isnan(*m_value) && std::isnan(fraction))))
        return;
    m_value = fraction;
    m_box->setText(QString::fromStdString(percentText(fraction)));
}

void PercentField::setFieldEnabled(bool enabled)
{
    m_box->setEnabled(enabled);
    if (enabled) {
        // Setting an effect, or null, makes the widget delete the one it had, so fades do not pile
        // up.
        m_box->setGraphicsEffect(nullptr);
    } else {
        auto* fade = new QGraphicsOpacityEffect(m_box);
        fade->setOpacity(0.55);
        m_box->setGraphicsEffect(fade);
    }
    setToolTip(enabled ? QStringLiteral("Type a percent and press Return; the next band along absorbs the difference.")
                       : QStringLiteral("There is only one, so it is the whole display."));
}

} // namespace panefit::ui
