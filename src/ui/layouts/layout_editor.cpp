/*
 * Builds the editor's widgets once and then keeps them in step with the model. Clicks and edits go
 * into m_state, most of them without touching a widget; the model's notices come back through the
 * bridge to changed(), which runs refresh() or takeRename(). What is selected in the cards or
 * removed in the inspector has no notice here, so those signals call refresh() directly. Work that
 * needs a finished layout, such as focusing the name or opening the picker, is put off to the next
 * event loop turn.
 */
#include "ui/layouts/layout_editor.h"

#include "model/app_model.h"
#include "ui/kit/board_button.h"
#include "ui/kit/board_switch.h"
#include "ui/kit/kit_label.h"
#include "ui/kit/object_names.h"
#include "ui/kit/paint.h"
#include "ui/kit/scheme.h"
#include "ui/kit/scroll_fade.h"
#include "ui/kit/setting_row.h"
#include "ui/kit/sheet.h"
#include "ui/kit/symbols.h"
#include "ui/layouts/app_picker.h"
#include "ui/layouts/apply_report.h"
#include "ui/layouts/display_card.h"
#include "ui/layouts/hairline_rule.h"
#include "ui/layouts/layout_name_box.h"
#include "ui/layouts/layouts_environment.h"
#include "ui/layouts/selected_pane_card.h"
#include "ui/layouts/undo_buttons.h"
#include "ui/model_bridge.h"
#include "ui/settings/shortcut_recorder.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace panefit::ui {

namespace {

// The prefix handed to ui::objectName() for the widgets named here, so their names share one
// scheme.
constexpr const char* view = "layoutEditor";

// The header's ground: tinted with the accent while the layout is edited.
class EditorHeader final : public QWidget {
public:
    using QWidget::QWidget;

    void setEdited(bool edited)
    {
        if (edited == m_edited)
            return;
        m_edited = edited;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Paints nothing while unedited, so whatever lies behind the header shows through.
        if (!m_edited)
            return;
        QPainter painter(this);
        fillShape(painter, rect(), 0, withOpacity(paletteOf(this).accent, 0.08));
    }

private:
    bool m_edited = false;
};

// A symbol in front of a wrapping caption, the symbol on the first line.
class SymbolNote final : public QWidget {
public:
    SymbolNote(const char* symbol, KitLabel* text, QWidget* parent) : QWidget(parent), m_symbol(symbol)
    {
        auto* row = new QHBoxLayout(this);
        // The left margin keeps room for the symbol, which is painted and not laid out: 13 for the
        // symbol plus a gap of 6 gives 19 pixels. Wrapped lines start at the same margin.
        row->setContentsMargins(static_cast<int>(symbolSize) + 6, 0, 0, 0);
        row->setSpacing(0);
        row->addWidget(text);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const double line = QFontMetricsF(Board::caption()).height();
        painter.drawPixmap(QPointF(0, (line - symbolSize) / 2),
                           tintedSymbol(m_symbol, symbolSize, paletteOf(this).accentType, devicePixelRatioF()));
    }

private:
    static constexpr double symbolSize = 13;
    // Only the pointer is kept and it is read at every paint, so the string must outlive the
    // widget; a literal does.
    const char* m_symbol;
};

// The scrolling column's ground, painted from the tokens: the Qt palette's window colour is not
// the page's until the appearance has been applied to the whole application.
class ColumnGround final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        fillShape(painter, rect(), 0, paletteOf(this).ground);
    }
};

// Hands the widget back with its own type, so that it can be created, named and stored in a single
// expression.
template <typename W>
W* named(W* widget, std::string_view key)
{
    widget->setObjectName(ui::objectName(view, key));
    return widget;
}

} // namespace

LayoutEditor::LayoutEditor(const LayoutsEnvironment& env, ModelBridge& bridge, const Uuid& layoutID, QWidget* parent)
    : QWidget(parent), m_env(env), m_state(env.model, layoutID), m_icons(env.model)
{
    setObjectName(ui::objectName(view, "root"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    column->addWidget(new HairlineRule(Qt::Horizontal, this));
    column->addWidget(buildColumn(), 1);

    // Connected by context object, so the notices stop when the editor is destroyed.
    connect(&bridge, &ModelBridge::changed, this, &LayoutEditor::changed);
    // Taken before the first refresh(), so that refresh() already draws the state as this call
    // leaves it. The rename comes last because it needs the name field to exist and be filled.
    m_state.takePendingPaneIndex();
    refresh();
    takeRename();
}

LayoutEditor::~LayoutEditor() = default;

QWidget* LayoutEditor::buildHeader()
{
    auto* header = named(new EditorHeader(this), "header");
    // Kept as a plain QWidget because the header type is private to this file; refresh() casts it
    // back, so nothing but an EditorHeader may be stored here.
    m_header = header;
    auto* stack = new QVBoxLayout(header);
    stack->setContentsMargins(24, 12, 24, 10);
    stack->setSpacing(8);

    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    auto* left = new QVBoxLayout;
    left->setSpacing(4);

    auto* title = new QWidget(header);
    // A fixed height keeps this row from growing or shrinking when "Not saved", Revert and Save
    // come and go with the edited state.
    title->setFixedHeight(26);
    auto* titleRow = new QHBoxLayout(title);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(8);
    titleRow->addWidget(new KickerText(QStringLiteral("Layout Name"), TypeStep::kicker, 1.3, Ink::muted, title), 0,
                        Qt::AlignVCenter);
    titleRow->addStretch(1);
    m_undo = named(new UndoButtons(title), "undoButtons");
    titleRow->addWidget(m_undo, 0, Qt::AlignVCenter);
    m_notSaved = named(new KitLabel(QStringLiteral("Not saved"), TypeStep::caption, Ink::accentType, title), "notSaved");
    titleRow->addWidget(m_notSaved, 0, Qt::AlignVCenter);
    m_revert = named(new BoardButton(QStringLiteral("Revert"), BoardButton::Kind::secondary, title), "revert");
    m_revert->setToolTip(QStringLiteral("Put this layout back the way it was last saved"));
    titleRow->addWidget(m_revert, 0, Qt::AlignVCenter);
    m_save = named(new BoardButton(QStringLiteral("Save"), BoardButton::Kind::primary, title), "save");
    titleRow->addWidget(m_save, 0, Qt::AlignVCenter);
    // A QShortcut works throughout the window by default, wherever the focus is. refresh() enables
    // it together with the Save button's visibility, so the key does nothing while there is
    // nothing to save.
    m_saveKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    left->addWidget(title);

    m_name = named(new LayoutNameBox(header), "name");
    left->addWidget(m_name);
    row->addLayout(left, 1);

    m_apply = named(new BoardButton(QStringLiteral("Apply"), BoardButton::Kind::primary, header), "apply");
    row->addWidget(m_apply, 0, Qt::AlignBottom);
    stack->addLayout(row);

    // Made without a parent; the note's layout adopts it when it is added.
    m_madeForText = new KitLabel(QString(), TypeStep::caption, Ink::accentType);
    m_madeForText->setWordWrap(true);
    m_madeFor = named(new SymbolNote("display.trianglebadge.exclamationmark", m_madeForText, header), "madeFor");
    m_madeFor->setToolTip(QStringLiteral("Panes on a display that is not connected are skipped when this applies."));
    stack->addWidget(m_madeFor);

    // These handlers only call the state. None of them refreshes, so a new action must make the
    // model send a notice that changed() handles, or the widgets will keep showing the old values.
    connect(m_undo, &UndoButtons::undoRequested, this, [this] { m_state.undo(); });
    connect(m_undo, &UndoButtons::redoRequested, this, [this] { m_state.redo(); });
    connect(m_revert, &QAbstractButton::clicked, this, [this] { m_state.revert(); });
    connect(m_save, &QAbstractButton::clicked, this, [this] { m_state.save(); });
    connect(m_saveKey, &QShortcut::activated, this, [this] { m_state.save(); });
    connect(m_apply, &QAbstractButton::clicked, this, [this] { m_state.apply(); });
    connect(m_name, &LayoutNameBox::textEdited, this, [this](const QString& text) { m_state.rename(text.toStdString()); });
    return header;
}

QWidget* LayoutEditor::buildColumn()
{
    m_scroll = named(new QScrollArea(this), "scroll");
    m_scroll->setFocusPolicy(Qt::NoFocus); // a holder of cards: Tab goes to their controls
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, which is why the horizontal bar can be switched
    // off below.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    auto* content = named(new ColumnGround, "column");
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(24, 12, 24, 14);
    stack->setSpacing(16);

    // "0 panes" only holds the place of the count until refresh() writes the real text.
    m_layoutCard = named(new Sheet(QStringLiteral("This Layout"), std::nullopt, QStringLiteral("0 panes"), 11, content),
                         "layoutCard");
    m_recorder = named(new ShortcutRecorder(m_env.scheduler, m_env.keyboardMap), "recorder");
    m_recorder->onBegin = [this] { m_state.beginRecording(); };
    m_recorder->onRecord = [this](std::optional<KeyCombo> combo) { m_state.record(combo); };
    wireRecorderCancel();
    // The hint is built in from the start and shown or hidden by refresh(), depending on whether
    // the shortcut works.
    m_shortcutRow = named(new SettingRow(QStringLiteral("Shortcut"),
                                         QStringLiteral("Not working: another program is using these keys."),
                                         m_recorder, m_layoutCard),
                          "shortcut");
    m_layoutCard->addWidget(m_shortcutRow);
    m_layoutCard->addWidget(new SheetRule(m_layoutCard));
    m_autoApply = named(new BoardSwitch(QStringLiteral("Apply when these displays connect")), "autoApply");
    m_layoutCard->addWidget(
        new SettingRow(QStringLiteral("Apply when these displays connect"), std::nullopt, m_autoApply, m_layoutCard));
    // Listens to clicked, which Qt emits for an activation and not for setChecked(), so it is the
    // user's switching that is stored.
    connect(m_autoApply, &QAbstractButton::clicked, this, [this](bool on) { m_state.setApplyOnConnect(on); });
    stack->addWidget(m_layoutCard);

    // The display cards, then the inspector of the selected pane, go between the two cards; the
    // inspector is made with the first cards (refreshCards).
    m_panesColumn = new QVBoxLayout;
    m_panesColumn->setContentsMargins(0, 0, 0, 0);
    m_panesColumn->setSpacing(16);
    stack->addLayout(m_panesColumn);

    m_report = new ApplyReport(content);
    stack->addWidget(m_report);
    stack->addStretch(1);

    // The scroll area takes ownership of the column here, which was made without a parent.
    m_scroll->setWidget(content);
    content->setAutoFillBackground(false); // setWidget turned it on; the column paints its own ground
    m_fade = new ScrollFade(m_scroll, &Board::Palette::ground, 84, &Board::Palette::muted);
    return m_scroll;
}

void LayoutEditor::wireRecorderCancel()
{
    // May run on a later turn, after this editor is gone or shows another layout: it holds the
    // model and this layout's id only, and ends the recording only while it is still this
    // layout's, so a click on another recorder leaves that one recording.
    m_recorder->onCancel = [&model = m_env.model, id = m_state.layoutID()] {
        LayoutEditorState::cancelRecording(model, id);
    };
}

void LayoutEditor::showLayout(const Uuid& layoutID)
{
    // Showing the same layout again changes nothing, so its selected pane is kept.
    if (layoutID == m_state.layoutID())
        return;
    // Must come first: wireRecorderCancel() reads the id from the state, and refresh() reads the
    // layout from it.
    m_state.show(layoutID);
    wireRecorderCancel();
    refresh();
    takeRename();
}

void LayoutEditor::changed(ModelField field)
{
    switch (field) {
    // A pending rename only moves the focus and needs no refresh of the widgets.
    case ModelField::pendingRename: takeRename(); break;
    case ModelField::layouts:
    case ModelField::savedVersions:
    case ModelField::undoTitle:
    case ModelField::redoTitle:
    case ModelField::lastApply:
    case ModelField::applying:
    case ModelField::unregistered:
    case ModelField::recordingLayout: refresh(); break;
    default: break;
    }
}

void LayoutEditor::takeRename()
{
    if (!m_state.takeRename())
        return;
    // On the next turn, once the field is laid out and shown.
    QTimer::singleShot(0, m_name, [name = m_name] { name->entry()->setFocus(Qt::OtherFocusReason); });
}

void LayoutEditor::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // From here on refresh() passes true to the switch's setOn(); until then, filling in the first
    // values passes false.
    m_shown = true;
}

void LayoutEditor::refresh()
{
    const std::optional<WindowLayout> layout = m_state.layout();
    // The layout can be gone while the editor still exists, for example after a deletion. Every
    // widget then keeps its last content.
    if (!layout)
        return; // the pane shows its empty state instead
    AppModel& model = m_env.model;

    const bool edited = m_state.edited();
    static_cast<EditorHeader*>(m_header)->setEdited(edited);
    m_notSaved->setVisible(edited);
    m_revert->setVisible(edited);
    m_save->setVisible(edited);
    m_saveKey->setEnabled(edited);
    m_undo->setTitles(model.undoTitle(), model.redoTitle());

    m_name->setName(QString::fromStdString(layout->name));
    const QString applyTitle = QString::fromStdString(m_state.applyTitle());
    // Written only on a change, and together with the accessible name, so that the two agree and
    // an unrelated refresh leaves the button alone.
    if (m_apply->text() != applyTitle) {
        m_apply->setText(applyTitle);
        m_apply->setAccessibleName(applyTitle);
    }
    m_apply->setEnabled(m_state.canApply());

    const std::optional<std::string> madeFor = m_state.madeFor();
    if (madeFor) {
        const QString text = QString::fromStdString(*madeFor);
        if (m_madeForText->text() != text)
            m_madeForText->setText(text);
    }
    // While there is no warning the old text stays in the hidden label; it is compared again
    // before the line is next shown.
    m_madeFor->setVisible(madeFor.has_value());

    const QString count = QString::fromStdString(m_state.paneCountText());
    if (m_layoutCard->dimension()->text() != count)
        m_layoutCard->dimension()->setText(count);
    if (QWidget* hint = m_shortcutRow->hint())
        hint->setVisible(m_state.shortcutNotWorking());
    m_recorder->setCombo(layout->shortcut);
    m_recorder->setRecording(m_state.recordingShortcut());
    // Compared first, so that a refresh caused by some other field does not set the switch again.
    if (m_autoApply->isOn() != layout->applyOnConnect)
        m_autoApply->setOn(layout->applyOnConnect, m_shown);

    refreshCards(*layout);

    const std::optional<std::vector<PaneResult>> report = m_state.report();
    if (report)
        m_report->setResults(*report);
    // Without a report for this layout the widget is hidden and keeps its earlier results, so
    // visibility must be set on every refresh.
    m_report->setVisible(report.has_value());
}

void LayoutEditor::refreshCards(const WindowLayout& layout)
{
    // Cards of displays that went are removed; the others are kept, so a picture being dragged
    // keeps its mouse grab through the refreshes its own moves cause.
    while (m_cards.size() > layout.displays.size()) {
        // Hidden at once because deleteLater() waits for the event loop. Deleting directly would
        // be wrong when this refresh was started by a signal from the card itself.
        m_cards.back()->hide();
        m_cards.back()->deleteLater();
        m_cards.pop_back();
    }
    while (m_cards.size() < layout.displays.size()) {
        // A card is tied to its position, not to a display: the index given here is fixed, and the
        // display at that position is handed over on each refresh. With two cards present, the new
        // one gets index 2.
        auto* card = named(new DisplayCard(m_state, m_icons, static_cast<int>(m_cards.size())), "display");
        connect(card, &DisplayCard::paneSelected, this, &LayoutEditor::refresh);
        connect(card, &DisplayCard::appPickRequested, this, &LayoutEditor::pickApp);
        // Inserted at its own index, which puts it before the inspector: with two cards and the
        // inspector at 2, the third card takes 2 and the inspector moves to 3. The layout also
        // gives the card its parent.
        m_panesColumn->insertWidget(static_cast<int>(m_cards.size()), card);
        m_cards.push_back(card);
    }
    const std::vector<DisplayKey> connected = m_env.model.connectedDisplays();
    // The two loops above made the counts equal, so the index is valid for both the cards and the
    // layout's displays.
    for (std::size_t i = 0; i < m_cards.size(); ++i) {
        const DisplayKey& key = layout.displays[i];
        const bool isConnected = std::find(connected.begin(), connected.end(), key) != connected.end();
        m_cards[i]->refresh(layout, key, isConnected);
    }
    if (!m_inspector) {
        // Made after the cards, so that Tab reaches its controls after theirs, as it stands below them.
        m_inspector = named(new PaneInspector(m_state, m_env.model, m_env.scheduler, m_icons, m_scroll->widget()),
                            "inspector");
        // Hidden explicitly before it joins the layout, since Qt shows a child added to a visible
        // parent's layout unless it was hidden on purpose.
        m_inspector->hide();
        connect(m_inspector, &PaneInspector::removed, this, &LayoutEditor::refresh);
        m_panesColumn->addWidget(m_inspector);
    }
    // Asked after the cards are up to date. Without a selected pane the inspector keeps its old
    // content and is only hidden.
    const std::optional<Pane> pane = m_state.inspectedPane();
    if (pane)
        m_inspector->refresh(*pane, m_state.canRemovePane());
    m_inspector->setVisible(pane.has_value());
}

void LayoutEditor::pickApp()
{
    // Brings up the inspector for the pane just selected; the check below relies on it. It also
    // covers the first use, when refreshCards() has yet to make the inspector.
    refresh();
    if (!m_inspector || m_inspector->isHidden())
        return;
    // On the next turn, once the card just shown is laid out: the picker scrolls itself into view
    // before its popup opens beside it.
    QTimer::singleShot(0, m_inspector, [this] {
        // Checked again because the selection may have gone between the request and this turn.
        if (m_inspector->isHidden())
            return;
        m_inspector->picker()->openPopup();
    });
}

} // namespace panefit::ui
