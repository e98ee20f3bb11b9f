/*
 * Lays out the controls for one pane as rows of caption and value and connects each to
 * LayoutEditorState. Edits go one way, from a control to the state; the values come back when the
 * editor calls refresh() with the pane as it now stands. The card keeps no copy of the pane, so
 * the state decides which pane an edit applies to. Since refresh() may run in the middle of an
 * edit, it avoids rewriting controls that already show the right value where it can tell.
 */
#include "ui/layouts/selected_pane_card.h"

#include "model/layout_editor_state.h"
#include "model/percent_text.h"
#include "ui/kit/board_button.h"
#include "ui/layouts/app_picker.h"
#include "ui/kit/board_field.h"
#include "ui/kit/board_switch.h"
#include "ui/kit/kit_label.h"
#include "ui/layouts/percent_field.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>

namespace panefit::ui {

PaneInspector::PaneInspector(LayoutEditorState& state, AppModel& model, Scheduler& scheduler, AppIconCache& icons,
                             QWidget* parent)
    : Sheet(QStringLiteral("Selected Pane"), std::nullopt, QString(), 11, parent), m_state(state)
{
    auto* body = new QWidget(this);
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(10);
    int row = 0;
    // Captures the local `row` by reference and advances it, so the order of the calls is the
    // order on screen. It is used only inside this constructor.
    const auto addRow = [&](const QString& label, QWidget* value) {
        grid->addWidget(new KitLabel(label, TypeStep::caption, Ink::muted, body), row, 0, Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(value, row, 1, Qt::AlignLeft | Qt::AlignVCenter);
        ++row;
    };

    m_app = new AppPicker(model, scheduler, icons, body);
    // The picker may pass no app at all, which goes on to the state as an empty optional.
    m_app->choose = [this](std::optional<AppRef> app) { m_state.setPaneApp(std::move(app)); };
    addRow(QStringLiteral("App"), m_app);

    m_title = new BoardField(QStringLiteral("Contains text (optional)"), TypeStep::body, Qt::AlignLeft, 260, body);
    connect(m_title, &BoardField::textEdited, this, [this](const QString& text) { m_state.setPaneTitle(text.toStdString()); });
    addRow(QStringLiteral("Window title"), m_title);

    auto* open = new QWidget(body);
    auto* openRow = new QHBoxLayout(open);
    openRow->setContentsMargins(0, 0, 0, 0);
    openRow->setSpacing(10);
    const QString openText = QStringLiteral("Open the app if it isn't running");
    m_launch = new BoardSwitch(openText, open);
    openRow->addWidget(m_launch);
    openRow->addWidget(new KitLabel(openText, TypeStep::body, Ink::fore, open));
    // clicked, not toggled: it reports the user's press along with the new state, so a change made
    // in code by setChecked() would not come back as an edit.
    connect(m_launch, &QAbstractButton::clicked, this, [this](bool on) { m_state.setPaneLaunch(on); });
    addRow(QStringLiteral("Open"), open);

    auto* position = new QWidget(body);
    position->setFixedWidth(260);
    auto* fields = new QGridLayout(position);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setVerticalSpacing(8);
    // `labels`, `sides` and the `values` in refresh() share one order, x, y, w, h, which
    // field(int) also exposes. Change them together.
    const QString labels[4] = {QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("W"), QStringLiteral("H")};
    const LayoutEditorState::Side sides[4] = {LayoutEditorState::Side::x, LayoutEditorState::Side::y,
                                              LayoutEditorState::Side::w, LayoutEditorState::Side::h};
    for (int i = 0; i < 4; ++i) {
        m_fields[i] = new PercentField(labels[i], 44, position);
        // `side` is copied into the handler because `sides` is gone once the constructor returns.
        m_fields[i]->commit = [this, side = sides[i]](double v) { m_state.setPaneRect(side, v); };
        // Two to a row: index 2, the width, lands in row 1, column 0, right under X.
        fields->addWidget(m_fields[i], i / 2, i % 2, Qt::AlignLeft);
    }
    addRow(QStringLiteral("Position"), position);

    auto* buttons = new QWidget(body);
    auto* buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(8);
    m_splitAcross = new BoardButton(QStringLiteral("Split Across"), BoardButton::Kind::secondary, buttons);
    m_splitAcross->setToolTip(QStringLiteral("Cut this pane into two side by side; the app stays in the left half."));
    m_splitDown = new BoardButton(QStringLiteral("Split Down"), BoardButton::Kind::secondary, buttons);
    m_splitDown->setToolTip(QStringLiteral("Cut this pane into two stacked; the app stays in the top half."));
    m_remove = new BoardButton(QStringLiteral("Remove"), BoardButton::Kind::secondary, buttons);
    m_remove->setToolTip(QStringLiteral("Remove this pane; a neighbor grows into the space."));
    for (BoardButton* b : {m_splitAcross, m_splitDown, m_remove})
        buttonRow->addWidget(b);
    buttonRow->addStretch(1);
    connect(m_splitAcross, &QAbstractButton::clicked, this, [this] { m_state.splitPane(true); });
    connect(m_splitDown, &QAbstractButton::clicked, this, [this] { m_state.splitPane(false); });
    connect(m_remove, &QAbstractButton::clicked, this, [this] {
        // The pane goes first and the signal follows, so whoever handles removed() already sees
        // the layout without it.
        m_state.removePane();
        emit removed();
    });
    addRow(QStringLiteral("This pane"), buttons);
    grid->setColumnStretch(1, 1);
    addWidget(body);
}

// Writes the pane into the controls without going through the state. The caller decides
// `canRemove`, as the card sees one pane and not how many there are.
void PaneInspector::refresh(const Pane& pane, bool canRemove)
{
    const QString size = QString::fromStdString(sizeText(pane.rect.w, pane.rect.h));
    if (dimension()->text() != size)
        dimension()->setText(size);
    m_app->setCurrent(pane.app);
    // A pane without a title rule and one with an empty rule look the same here: an empty box.
    m_title->setText(QString::fromStdString(pane.titleContains.value_or("")));
    // Setting the switch only on a difference leaves it undisturbed when its own click caused this
    // refresh.
    if (m_launch->isOn() != pane.launch)
        m_launch->setOn(pane.launch);
    const double values[4] = {pane.rect.x, pane.rect.y, pane.rect.w, pane.rect.h};
    for (int i = 0; i < 4; ++i)
        m_fields[i]->setValue(values[i]);
    m_remove->setEnabled(canRemove);
}

} // namespace panefit::ui
