/*
 * Edits a display's panes as bands through one of two forms, both built once in the constructor.
 * Buttons and fields send their edits to the shared LayoutEditorState, and refresh later brings
 * the resulting layout back into the widgets. refresh also picks the form: the grid form if the
 * layout yields a grid for this display, else the typed one. Throughout, `vertical` true means
 * columns and false means rows.
 */
#include "ui/layouts/band_editor.h"

#include "model/layout_editor_state.h"
#include "ui/kit/board_button.h"
#include "ui/kit/board_field.h"
#include "ui/kit/kit_label.h"
#include "ui/layouts/hairline_rule.h"
#include "ui/layouts/percent_field.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace panefit::ui {

namespace {

KitLabel* wrappingCaption(const QString& text, QWidget* parent)
{
    auto* label = new KitLabel(text, TypeStep::caption, Ink::muted, parent);
    label->setWordWrap(true);
    return label;
}

BoardButton* bandButton(const QString& title, const QString& help, QWidget* parent)
{
    auto* button = new BoardButton(title, BoardButton::Kind::secondary, parent);
    // A first floor only: buildGridForm replaces it with the widest size hint of the four buttons.
    button->setMinimumWidth(124);
    button->setToolTip(help);
    return button;
}

} // namespace

BandEditor::BandEditor(LayoutEditorState& state, int display, QWidget* parent)
    : QWidget(parent), m_state(state), m_display(display)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_gridForm = buildGridForm();
    m_typedForm = buildTypedForm();
    column->addWidget(m_gridForm);
    column->addWidget(m_typedForm);
    // Until the first refresh the editor stands as an empty grid form; refresh then settles which
    // form shows.
    m_typedForm->hide();
}

// Builds one line of the grid form: label, `middle`, then the remove and add buttons of that axis.
// `middle` takes all the spare width, which pushes the buttons to the right end.
QWidget* BandEditor::axisRow(const QString& label, bool vertical, QWidget* middle)
{
    auto* row = new QWidget(m_gridForm);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    auto* name = new KitLabel(label, TypeStep::caption, Ink::muted, row);
    name->setFixedWidth(58);
    line->addWidget(name, 0, Qt::AlignVCenter);
    line->addWidget(middle, 1, Qt::AlignVCenter);
    // References to the member pointers, so the assignments below fill the fields of the chosen
    // axis. The lambdas must not capture these local references; they capture `this` and
    // `vertical` by value.
    BoardButton*& remove = vertical ? m_removeColumn : m_removeRow;
    BoardButton*& add = vertical ? m_addColumn : m_addRow;
    remove = bandButton(vertical ? QStringLiteral("Remove Column") : QStringLiteral("Remove Row"),
                        vertical ? QStringLiteral("Drops the rightmost column; the one before it grows into the space.")
                                 : QStringLiteral("Drops the bottom row; the one above it grows into the space."),
                        row);
    add = bandButton(vertical ? QStringLiteral("Add Column") : QStringLiteral("Add Row"),
                     vertical ? QStringLiteral("Splits the rightmost column in two; nothing else changes width.")
                              : QStringLiteral("Splits the bottom row in two; nothing else changes height."),
                     row);
    line->addWidget(remove, 0, Qt::AlignVCenter);
    line->addWidget(add, 0, Qt::AlignVCenter);
    connect(remove, &BoardButton::clicked, this, [this, vertical] {
        m_state.removeBand(m_display, vertical);
        // Sent after the state has changed, so a listener that reads the state sees the layout
        // without the band. Adding a band sends no such signal.
        emit selectionCleared();
    });
    connect(add, &BoardButton::clicked, this, [this, vertical] { m_state.addBand(m_display, vertical); });
    return row;
}

QWidget* BandEditor::buildGridForm()
{
    // Set here and not just through the return value, because axisRow makes its rows children of
    // m_gridForm.
    m_gridForm = new QWidget(this);
    auto* stack = new QVBoxLayout(m_gridForm);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);

    m_columnsText = new KitLabel(QString(), TypeStep::monoSmall, Ink::faint, m_gridForm);
    stack->addWidget(axisRow(QStringLiteral("Columns"), true, m_columnsText));

    m_rowFieldsBox = new QWidget(m_gridForm);
    auto* fields = new QHBoxLayout(m_rowFieldsBox);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(6);
    // refresh inserts the row fields at their own index, ahead of this stretch, so they stay
    // packed to the left: with three rows the fields hold places 0 to 2 and the stretch place 3.
    fields->addStretch(1);
    stack->addWidget(axisRow(QStringLiteral("Rows"), false, m_rowFieldsBox));

    stack->addWidget(wrappingCaption(QStringLiteral("Drag an edge on the picture, or type a percent."), m_gridForm));
    // The two rows' buttons line up in columns of one width.
    int widest = 0;
    // Needs all four buttons, so it has to follow both axisRow calls. With hints of 120, 96, 104
    // and 84, all four get a minimum of 120.
    for (BoardButton* button : {m_removeColumn, m_addColumn, m_removeRow, m_addRow})
        widest = std::max(widest, button->sizeHint().width());
    for (BoardButton* button : {m_removeColumn, m_addColumn, m_removeRow, m_addRow})
        button->setMinimumWidth(widest);
    return m_gridForm;
}

// Builds label, field and Set button for one axis and stores the field and button in that axis's
// members. Return in the field and a click on Set both end in split.
QWidget* BandEditor::commaField(const QString& label, const QString& placeholder, bool vertical)
{
    auto* box = new QWidget(m_typedForm);
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    auto* name = new KitLabel(label, TypeStep::caption, Ink::muted, box);
    name->setMinimumWidth(name->sizeHint().width());
    line->addWidget(name, 0, Qt::AlignVCenter);
    auto* field = new BoardField(placeholder, TypeStep::mono, Qt::AlignLeft, 96, box);
    line->addWidget(field, 0, Qt::AlignVCenter);
    auto* set = new BoardButton(QStringLiteral("Set"), BoardButton::Kind::secondary, box);
    set->setToolTip(QStringLiteral("Replace this display's panes with these ") +
                    (vertical ? QStringLiteral("columns") : QStringLiteral("rows")) +
                    QStringLiteral(". Numbers only; commas, slashes or spaces between them."));
    line->addWidget(set, 0, Qt::AlignVCenter);
    (vertical ? m_columns : m_rows) = field;
    (vertical ? m_setColumns : m_setRows) = set;
    connect(field, &BoardField::textEdited, this, [this] { refreshSetButtons(); });
    connect(field, &BoardField::submitted, this, [this, vertical] { split(vertical); });
    connect(set, &BoardButton::clicked, this, [this, vertical] { split(vertical); });
    return box;
}

QWidget* BandEditor::buildTypedForm()
{
    // Set before the commaField calls below, which use m_typedForm as the parent of their boxes.
    m_typedForm = new QWidget(this);
    auto* stack = new QVBoxLayout(m_typedForm);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    stack->addWidget(wrappingCaption(QStringLiteral("These panes overlap or do not line up, so they are not a grid. "
                                                    "Drag an edge on the picture, or replace them:"),
                                     m_typedForm));
    auto* fields = new QHBoxLayout();
    fields->setSpacing(8);
    fields->addWidget(commaField(QStringLiteral("Columns"), QStringLiteral("40, 30, 30"), true), 0, Qt::AlignVCenter);
    fields->addSpacing(4);
    auto* rule = new HairlineRule(Qt::Vertical, m_typedForm);
    rule->setFixedSize(1, 16);
    fields->addWidget(rule, 0, Qt::AlignVCenter);
    fields->addSpacing(4);
    fields->addWidget(commaField(QStringLiteral("Rows"), QStringLiteral("50, 50"), false), 0, Qt::AlignVCenter);
    fields->addStretch(1);
    stack->addLayout(fields);
    // Has to come after both commaField calls, since it reads the fields and buttons of both axes.
    refreshSetButtons();
    return m_typedForm;
}

void BandEditor::refreshSetButtons()
{
    for (bool vertical : {true, false}) {
        const QString text = typedField(vertical)->text();
        // Set is enabled exactly while the field's text parses as fractions, so an unreadable
        // entry shows before it is submitted.
        setButton(vertical)->setEnabled(WindowLayout::parseFractions(text.toStdString()).has_value());
    }
}

void BandEditor::split(bool vertical)
{
    // Return can bring text here while Set is disabled, so the state's answer decides. On a
    // refusal the typed text stays for correction and no signal goes out.
    if (!m_state.replaceBands(m_display, vertical, typedField(vertical)->text().toStdString()))
        return;
    // Both fields are emptied, whichever was used: the replacement covers all of the display's
    // panes, so a half-typed entry for the other axis is out of date too.
    m_columns->setText(QString());
    m_rows->setText(QString());
    refreshSetButtons();
    emit selectionCleared();
}

void BandEditor::refresh(const WindowLayout& layout)
{
    const std::optional<PaneGrid> grid = layout.grid(m_display);
    m_gridForm->setVisible(grid.has_value());
    m_typedForm->setVisible(!grid.has_value());
    // Without a grid there is nothing to read below. The hidden grid form keeps its old contents
    // until a later refresh finds a grid again.
    if (!grid) {
        refreshSetButtons();
        return;
    }

    const std::size_t columns = grid->columns.size();
    const QString columnsText = columns == 1 ? QStringLiteral("100") : QString();
    if (m_columnsText->text() != columnsText)
        m_columnsText->setText(columnsText);
    // The last remaining column or row cannot be removed.
    m_removeColumn->setEnabled(columns >= 2);
    m_removeRow->setEnabled(grid->rows.size() >= 2);

    // The cast holds because buildGridForm gave this box a QHBoxLayout; change both together.
    auto* fields = static_cast<QHBoxLayout*>(m_rowFieldsBox->layout());
    // Fields are reused across refreshes, and only the difference in count is deleted or created,
    // so an edit that keeps the number of rows leaves the same widgets in place.
    while (m_rowFields.size() > grid->rows.size()) {
        delete m_rowFields.back();
        m_rowFields.pop_back();
    }
    while (m_rowFields.size() < grid->rows.size()) {
        const int index = static_cast<int>(m_rowFields.size());
        auto* field = new PercentField(QString(), 40, m_rowFieldsBox);
        // The index is captured by value and stays right because fields come and go only at the
        // end of the list.
        field->commit = [this, index](double fraction) { m_state.setBand(m_display, false, index, fraction); };
        fields->insertWidget(index, field, 0, Qt::AlignVCenter);
        m_rowFields.push_back(field);
    }
    for (std::size_t i = 0; i < m_rowFields.size(); ++i) {
        m_rowFields[i]->setValue(grid->rows[i]);
        // A single row still shows its value, but its field is disabled: there is no other row to
        // trade height with.
        m_rowFields[i]->setFieldEnabled(grid->rows.size() > 1);
    }
}

} // namespace panefit::ui
