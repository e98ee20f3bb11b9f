/*
 * Builds the list column and the detail area once, then keeps both in step with LayoutsPaneState
 * through refresh(). Clicks call the state and refresh at once, mostly through act(); the model's
 * notices come by way of the bridge to changed(), which picks the fields that matter here.
 * refreshRows() matches row widgets to layouts by id, and refreshDetail() shows either the editor
 * or the empty state. One change can lead to a refresh by both paths, so a repeated refresh reuses
 * the widgets still wanted.
 */
#include "ui/layouts/layouts_pane.h"

#include "model/app_model.h"
#include "ui/kit/board_button.h"
#include "ui/kit/kit_label.h"
#include "ui/kit/object_names.h"
#include "ui/kit/paint.h"
#include "ui/kit/scheme.h"
#include "ui/layouts/hairline_rule.h"
#include "ui/layouts/layout_editor.h"
#include "ui/layouts/layout_list_row.h"
#include "ui/layouts/layouts_environment.h"
#include "ui/layouts/symbol_button.h"
#include "ui/model_bridge.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace panefit::ui {

namespace {

constexpr const char* view = "layoutsPane";
constexpr int listWidth = 226;
constexpr int emptyTitlePixels = 20;
constexpr double emptyTitleTracking = 0.6;

// The list column's ground: the sheet colour at 0.6 over the page.
class ListColumn final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        fillShape(painter, rect(), 0, withOpacity(paletteOf(this).sheet, 0.6));
    }
};

// A short upright divider between the footer's buttons.
class FooterDivider final : public QWidget {
public:
    // 9 px wide with the line at x = 4, which leaves 4 px of air on either side of it.
    explicit FooterDivider(QWidget* parent) : QWidget(parent) { setFixedSize(9, 16); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        fillShape(painter, QRectF(4, 0, 1, height()), 0, paletteOf(this).hairline);
    }
};

} // namespace

LayoutsPane::LayoutsPane(const LayoutsEnvironment& env, QWidget* parent)
    : QWidget(parent), m_env(env), m_bridge(new ModelBridge(env.model, this)), m_state(env.model)
{
    setObjectName(ui::objectName(view, "root"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(buildList());
    row->addWidget(new HairlineRule(Qt::Vertical, this));
    auto* detail = new QWidget(this);
    detail->setObjectName(ui::objectName(view, "detail"));
    m_detail = new QVBoxLayout(detail);
    m_detail->setContentsMargins(0, 0, 0, 0);
    m_detail->setSpacing(0);
    m_detail->addWidget(buildEmptyState());
    row->addWidget(detail, 1);

    connect(m_bridge, &ModelBridge::changed, this, &LayoutsPane::changed);
    // Comes after both halves are built: appear() settles the selection, and refresh() then
    // touches the rows layout, the remove button and the empty state, which must exist by now.
    m_state.appear();
    refresh();
}

LayoutsPane::~LayoutsPane() = default;

QWidget* LayoutsPane::buildList()
{
    auto* column = new ListColumn(this);
    column->setObjectName(ui::objectName(view, "list"));
    column->setFixedWidth(listWidth);
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    m_list = new QScrollArea(column);
    m_list->setObjectName(ui::objectName(view, "rows"));
    // A holder of rows: Tab goes to the rows themselves.
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setFrameShape(QFrame::NoFrame);
    // The holder follows the viewport's width, so rows fit the column without a horizontal bar.
    m_list->setWidgetResizable(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->viewport()->setAutoFillBackground(false);
    auto* rows = new QWidget;
    m_rowsLayout = new QVBoxLayout(rows);
    m_rowsLayout->setContentsMargins(0, 4, 0, 4);
    m_rowsLayout->setSpacing(0);
    // This stretch stays the last item and packs the rows at the top. refreshRows() inserts at
    // indexes below it, and rows() skips it because it has no widget.
    m_rowsLayout->addStretch(1);
    m_list->setWidget(rows);
    rows->setAutoFillBackground(false); // setWidget turned it on; the column's ground shows through
    stack->addWidget(m_list, 1);
    stack->addWidget(new HairlineRule(Qt::Horizontal, column));

    auto* footer = new QWidget(column);
    auto* buttons = new QHBoxLayout(footer);
    buttons->setContentsMargins(4, 0, 4, 0);
    buttons->setSpacing(0);
    m_add = new SymbolButton("plus", QStringLiteral("Add a layout"), footer);
    m_add->setObjectName(ui::objectName(view, "add"));
    m_addMenu = new QMenu(this);
    m_addMenu->setObjectName(ui::objectName(view, "addMenu"));
    m_addMenu->addAction(QStringLiteral("Capture Current Windows"), this, [this] { act([this] { m_state.capture(); }); });
    m_addMenu->addAction(QStringLiteral("New Empty Layout"), this, [this] { act([this] { m_state.createNew(); }); });
    // popup() returns at once, unlike exec(), so the click handler ends while the menu is open.
    // The menu's corner sits at the button's lower left.
    connect(m_add, &QAbstractButton::clicked, this,
            [this] { m_addMenu->popup(m_add->mapToGlobal(QPoint(0, m_add->height()))); });
    buttons->addWidget(m_add);
    buttons->addWidget(new FooterDivider(footer), 0, Qt::AlignVCenter);
    m_remove = new SymbolButton("minus", QStringLiteral("Delete the selected layout"), footer);
    m_remove->setObjectName(ui::objectName(view, "remove"));
    connect(m_remove, &QAbstractButton::clicked, this, [this] { act([this] { m_state.deleteSelection(); }); });
    buttons->addWidget(m_remove);
    buttons->addStretch(1);
    stack->addWidget(footer);
    return column;
}

// Made once and then shown or hidden by refreshDetail(). Its two buttons run the same actions as
// the add menu, so a change to either action belongs in both places.
QWidget* LayoutsPane::buildEmptyState()
{
    m_empty = new QWidget(this);
    m_empty->setObjectName(ui::objectName(view, "empty"));
    auto* stack = new QVBoxLayout(m_empty);
    stack->setContentsMargins(30, 30, 30, 30);
    stack->setSpacing(13);

    QFont titleFont = Board::font(TypeStep::title);
    titleFont.setPixelSize(emptyTitlePixels);
    auto* title = new KitLabel(QStringLiteral("A LAYOUT IS A DESK"), TypeStep::title, Ink::fore, m_empty);
    title->setFont(trackedFont(titleFont, emptyTitleTracking));
    stack->addWidget(title);

    auto* text = new KitLabel(QStringLiteral("It remembers which app goes in which part of which display, opens the "
                                             "apps that are not running, and puts them all in their panes on one key."),
                              TypeStep::body, Ink::muted, m_empty);
    text->setWordWrap(true);
    text->setMaximumWidth(420);
    stack->addWidget(text);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_emptyCapture = new BoardButton(QStringLiteral("Capture Current Windows"), BoardButton::Kind::primary, m_empty);
    m_emptyCapture->setObjectName(ui::objectName(view, "emptyCapture"));
    m_emptyNew = new BoardButton(QStringLiteral("New Empty Layout"), BoardButton::Kind::secondary, m_empty);
    m_emptyNew->setObjectName(ui::objectName(view, "emptyNew"));
    connect(m_emptyCapture, &QAbstractButton::clicked, this, [this] { act([this] { m_state.capture(); }); });
    connect(m_emptyNew, &QAbstractButton::clicked, this, [this] { act([this] { m_state.createNew(); }); });
    buttons->addWidget(m_emptyCapture);
    buttons->addWidget(m_emptyNew);
    buttons->addStretch(1);
    stack->addLayout(buttons);
    stack->addStretch(1);
    return m_empty;
}

// Wraps the actions that can change the list or the selection. They must have taken effect on
// m_state by the time they return, because the refresh reads it straight away.
template <typename F>
void LayoutsPane::act(F&& action)
{
    action();
    // The selection may have moved; rows and editor follow now, the model's notices next turn.
    refresh();
}

void LayoutsPane::changed(ModelField field)
{
    switch (field) {
    case ModelField::pendingLayout:
        // A request that was not taken leaves the selection as it was, so there is nothing to
        // redraw.
        if (m_state.takePendingLayout())
            refresh();
        break;
    case ModelField::layouts:
    case ModelField::savedVersions: refresh(); break;
    default: break;
    }
}

LayoutListRow* LayoutsPane::row(const Uuid& id) const
{
    const auto found = m_rows.find(id);
    return found == m_rows.end() ? nullptr : found->second;
}

// Walks the layout instead of m_rows because the map is sorted by id, while callers get the order
// seen on screen.
std::vector<LayoutListRow*> LayoutsPane::rows() const
{
    std::vector<LayoutListRow*> out;
    for (int i = 0; i < m_rowsLayout->count(); ++i) {
        if (auto* r = qobject_cast<LayoutListRow*>(m_rowsLayout->itemAt(i)->widget()))
            out.push_back(r);
    }
    return out;
}

void LayoutsPane::refresh()
{
    refreshRows();
    refreshDetail();
}

// Works in three steps: reuse or create a widget for each wanted layout, drop what is left over,
// then put the rows in order. Reusing widgets keeps their focus and hover state through a model
// notice.
void LayoutsPane::refreshRows()
{
    const std::vector<LayoutRow> wanted = m_state.rows();
    std::map<Uuid, LayoutListRow*> kept;
    for (const LayoutRow& r : wanted) {
        LayoutListRow* widget = nullptr;
        if (const auto found = m_rows.find(r.id); found != m_rows.end()) {
            widget = found->second;
            // Taking each reused row out of m_rows means that whatever remains after the loop
            // belongs to layouts that are gone.
            m_rows.erase(found);
            widget->setRow(r);
        } else {
            widget = new LayoutListRow(r, m_list->widget());
            widget->setObjectName(ui::objectName(view, "row." + r.id.text()));
            // The click handler outlives `wanted`, so it holds its own copy of the id and not a
            // reference to the row data.
            const Uuid id = r.id;
            connect(widget, &QAbstractButton::clicked, this, [this, id] {
                m_state.select(id);
                refresh();
            });
            // Applying goes straight to the state, without act(), so no refresh follows from here.
            connect(widget, &LayoutListRow::applyRequested, this, [this](const Uuid& which) { m_state.apply(which); });
            connect(widget, &LayoutListRow::duplicateRequested, this,
                    [this](const Uuid& which) { act([this, which] { m_state.duplicate(which); }); });
            connect(widget, &LayoutListRow::deleteRequested, this,
                    [this](const Uuid& which) { act([this, which] { m_state.deleteLayout(which); }); });
        }
        kept.emplace(r.id, widget);
    }
    // Rows whose layout went: out of the list now, deleted once their own signals are done.
    for (auto& [id, gone] : m_rows) {
        m_rowsLayout->removeWidget(gone);
        // deleteLater() leaves the widget alive until the event loop runs; hidden, it does not
        // linger on screen outside the layout.
        gone->hide();
        gone->deleteLater();
    }
    // Has to precede the ordering loop, which looks up new rows in m_rows as well as old ones.
    m_rows = std::move(kept);
    // Put the rows in the model's order, moving only those out of place.
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        LayoutListRow* widget = m_rows.at(wanted[i].id);
        // After step i, positions 0 to i are right. With A, B, C on screen and C, A, B wanted,
        // step 0 moves C from index 2 to 0, and A and B then match without a move. A new row has
        // index -1, so it is inserted here too.
        if (m_rowsLayout->indexOf(widget) != static_cast<int>(i)) {
            m_rowsLayout->removeWidget(widget);
            m_rowsLayout->insertWidget(static_cast<int>(i), widget);
        }
        // A child added to a parent that is already visible stays hidden until it is shown.
        widget->show();
    }
    m_remove->setEnabled(m_state.canDeleteSelection());
}

// Keeps one of the two visible: the editor exists only while a layout is selected, and the empty
// state is hidden for that time.
void LayoutsPane::refreshDetail()
{
    const std::optional<WindowLayout> selected = m_state.selectedLayout();
    if (!selected) {
        if (m_editor) {
            m_detail->removeWidget(m_editor);
            m_editor->hide();
            m_editor->deleteLater();
            // Cleared at once, although the object lives until the event loop deletes it, so that
            // the next selection builds a new editor instead of reusing a dying one.
            m_editor = nullptr;
        }
        m_empty->show();
        return;
    }
    m_empty->hide();
    if (m_editor) {
        // The same editor is pointed at the selected layout, then refreshed, also when the id is
        // unchanged, since the layout's content may have changed.
        m_editor->showLayout(selected->id);
        m_editor->refresh();
        return;
    }
    // The parent is the detail widget that owns the layout, so the editor is destroyed with the
    // pane if it is still open.
    m_editor = new LayoutEditor(m_env, *m_bridge, selected->id, m_detail->parentWidget());
    m_detail->addWidget(m_editor, 1);
    m_editor->show();
}

} // namespace panefit::ui
