/*
 * Builds the two row layouts that pair a label and optional hint with a control. Both constructors
 * get their text from labelColumn(), which stores the widgets in the base class's members, and
 * then take the control as a child. SettingRow also asks controlBaseline() how far to push one
 * side down; StackedRow has no baselines to match.
 */
#include "ui/kit/setting_row.h"

#include "ui/kit/board_button.h"
#include "ui/kit/board_chip.h"
#include "ui/kit/board_segmented.h"
#include "ui/kit/board_switch.h"
#include "ui/kit/key_sentence.h"
#include "ui/kit/kit_label.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cmath>

namespace panefit::ui {

QWidget* makeHintText(const QString& text, QWidget* parent)
{
    if (text.contains(QStringLiteral("[["))) {
        auto* sentence = new KeySentence(parseKeySentence(text), 10, 3, Ink::muted, parent);
        sentence->setFont(Board::caption());
        return sentence;
    }
    auto* label = new KitLabel(text, TypeStep::caption, Ink::muted, parent);
    label->setWordWrap(true);
    return label;
}

// The kit's own controls answer with the space above their text plus the kicker font's ascent, so
// these numbers must follow any change to the controls' padding.
double controlBaseline(const QWidget* control)
{
    if (qobject_cast<const BoardSwitch*>(control))
        return BoardSwitch::baselineFromTop;
    const double kickerAscent = QFontMetricsF(Board::kicker()).ascent();
    if (qobject_cast<const BoardButton*>(control))
        return 7 + kickerAscent;
    if (qobject_cast<const BoardChip*>(control))
        return 6 + kickerAscent;
    if (qobject_cast<const BoardSegmented*>(control))
        return 2 + 6 + kickerAscent;
    // Anything else: its middle stands on the label's middle.
    const QFontMetricsF label(Board::bodyMedium());
    // With a control 30 px high and a label of ascent 12 and descent 4, the label's top lies at 15
    // - 8 = 7 and its baseline at 7 + 12 = 19.
    return control->sizeHint().height() / 2.0 - (label.ascent() + label.descent()) / 2 + label.ascent();
}

namespace {

// Sets `label` and `hint` through the references; without hint text `hint` stays as it was, null
// in a new row. The caller must add the returned column to a layout.
QVBoxLayout* labelColumn(KitLabel*& label, QWidget*& hint, const QString& text, const std::optional<QString>& hintText,
                         QWidget* owner)
{
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    label = new KitLabel(text, TypeStep::bodyMedium, Ink::fore, owner);
    label->setWordWrap(true);
    column->addWidget(label);
    if (hintText) {
        hint = makeHintText(*hintText, owner);
        column->addWidget(hint);
    }
    return column;
}

} // namespace

SettingRow::SettingRow(const QString& label, std::optional<QString> hint, QWidget* control, QWidget* parent)
    : LabelledRow(control, parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(18);
    QVBoxLayout* column = labelColumn(m_label, m_hint, label, hint, this);

    // Baselines: whichever of label and control has its first baseline higher is moved down.
    const double labelBaseline = QFontMetricsF(Board::bodyMedium()).ascent();
    // A control baseline of 19 against a label ascent of 12 gives 7, so the label column moves
    // down 7 px; a baseline of 9 gives -3, so the control moves down 3 px instead.
    const double shift = controlBaseline(control) - labelBaseline;
    column->setContentsMargins(0, shift > 0 ? static_cast<int>(std::round(shift)) : 0, 0, 0);
    auto* controlBox = new QVBoxLayout;
    controlBox->setContentsMargins(0, shift < 0 ? static_cast<int>(std::round(-shift)) : 0, 0, 0);
    controlBox->addWidget(control, 0, Qt::AlignRight | Qt::AlignTop);
    // Takes up the spare height when the label wraps, which keeps the control beside the first
    // line.
    controlBox->addStretch(1);
    control->setParent(this);

    row->addLayout(column, 1);
    row->addLayout(controlBox, 0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

StackedRow::StackedRow(const QString& label, std::optional<QString> hint, QWidget* control, QWidget* parent)
    : LabelledRow(control, parent)
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(7);
    stack->addLayout(labelColumn(m_label, m_hint, label, hint, this));
    control->setParent(this);
    // A control that grows (a slider, a field) spans the row; others keep their natural size.
    const bool grows = control->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag;
    // An empty alignment lets the control fill the row's width. Expanding policies carry
    // ExpandFlag; Preferred does not, so such a control stays at its hinted width.
    stack->addWidget(control, 0, grows ? Qt::Alignment() : Qt::AlignLeft);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

} // namespace panefit::ui
