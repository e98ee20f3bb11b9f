/*
 * Builds the settings window and keeps it in step with the AppModel. Changes arrive through model
 * observers: a requested pane goes to setPane, which swaps the detail view, while saves, notices
 * and a pending shortcut steal each have their own refresh method. Two overlays lie over the
 * window, the page guide and the steal sheet, and the steal sheet takes precedence both in
 * stacking and for Escape. A close first passes FullScreenSafeClose, which may put it off and
 * later repeat it through CloseTarget. Deferred callbacks hold a QPointer, because the window may
 * be gone when they run.
 */
#include "ui/settings/settings_window.h"

#include "ui/kit/board_button.h"
#include "ui/kit/drafting_grid.h"
#include "ui/kit/kit_label.h"
#include "ui/kit/notice_strip.h"
#include "ui/kit/object_names.h"
#include "ui/kit/pane_head.h"
#include "ui/kit/paint.h"
#include "ui/kit/reading_order.h"
#include "ui/kit/return_press.h"
#include "ui/kit/scheme.h"
#include "ui/kit/symbols.h"
#include "ui/settings/page_guide.h"
#include "ui/settings/pane_views.h"
#include "ui/settings/settings_rail.h"
#include "ui/settings/sheet_overlay.h"
#include "ui/settings/steal_sheet.h"
#include "ui/settings/view_text.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace panefit {

namespace {

constexpr std::string_view view = "settings";
constexpr Duration savedFlashLength = seconds(1.4);

// The rule between rail and page: 2 px of `fore` at 0.9.
class ColumnRule final : public QWidget {
public:
    explicit ColumnRule(QWidget* parent) : QWidget(parent) { setFixedWidth(2); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), ui::withOpacity(ui::paletteOf(this).fore, 0.9)); }
};

// The page's ground; the drafting grid lies over it, under everything else.
class PageGround final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), ui::paletteOf(this).ground); }
};

// The folio's closing line: a hairline over its top edge.
class Folio final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(0, 0, width(), 1), ui::paletteOf(this).hairline); }
};

// "How this page works": the question-mark symbol and the underlined words, in `accentType`.
class HelpLink final : public QAbstractButton {
public:
    explicit HelpLink(QWidget* parent) : QAbstractButton(parent)
    {
        setText(QStringLiteral("How this page works"));
        setAccessibleName(text());
        setCursor(Qt::PointingHandCursor);
        setFont(ui::Board::caption());
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        ui::clickOnReturn(*this);
    }
    QSize sizeHint() const override
    {
        const QFontMetrics fm(font());
        // With text 110 wide this is 3 + 12 + 4 + 110 + 1 + 3 = 133. paintEvent takes the same
        // ring, symbol and gap off again, so both must use the same constants.
        return {ring + symbolSize + gap + fm.horizontalAdvance(text()) + 1 + ring,
                ring + std::max(fm.height(), symbolSize) + ring};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        //   | 3 | symbol 12 | 4 | underlined text | 3 |   3 above and below: room for the focus ring
        QPainter p(this);
        const ui::Board::Palette& palette = ui::paletteOf(this);
        const QColor color = palette.accentType;
        const QRect content = rect().adjusted(ring, ring, -ring, -ring);
        const QPixmap symbol = ui::tintedSymbol("questionmark.circle", symbolSize, color, devicePixelRatioF());
        p.drawPixmap(QPointF(content.left(), content.top() + (content.height() - symbolSize) / 2.0), symbol);
        QFont f = font();
        f.setUnderline(true);
        p.setFont(f);
        p.setPen(color);
        p.drawText(content.adjusted(symbolSize + gap, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
        if (hasFocus())
            ui::drawFocusRing(p, rect(), 2, palette);
    }

private:
    static constexpr int symbolSize = 12;
    static constexpr int gap = 4;
    static constexpr int ring = 3;
};

} // namespace

// The window as the full-screen-safe close sees it.
class SettingsWindow::CloseTarget final : public FullScreenSafeClose::Window {
public:
    explicit CloseTarget(SettingsWindow& w) : m_window(w) {}
    bool isFullScreen() const override { return m_window.isFullScreen(); }
    // Clears only the full-screen bit, so a window that is also maximized stays so.
    void leaveFullScreen() override { m_window.setWindowState(m_window.windowState() & ~Qt::WindowFullScreen); }
    void closeSoon() override
    {
        QPointer<SettingsWindow> window(&m_window);
        // The close runs from the scheduler instead of inside the caller's event handling.
        // m_closingNow lets closeEvent skip the question to m_safeClose, which would otherwise be
        // put again for a close it has already granted.
        m_window.m_env.scheduler.schedule(Duration::zero(), [window] {
            if (!window)
                return;
            window->m_closingNow = true;
            window->close();
            // Reset so that a window shown again has its next close checked as usual.
            window->m_closingNow = false;
        });
    }
    std::string title() const override { return m_window.windowTitle().toStdString(); }

private:
    SettingsWindow& m_window;
};

SettingsWindow::SettingsWindow(SettingsEnvironment env, QWidget* parent)
    : QWidget(parent), m_env(std::move(env)), m_safeClose(m_env.recorder),
      m_closeTarget(std::make_unique<CloseTarget>(*this))
{
    setObjectName(ui::objectName(view, "window"));
    AppModel& model = m_env.model;

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_rail = new SettingsRail(model, m_env.version, this);
    m_rail->onSelect = [this](SettingsPane pane) { setPane(pane); };
    row->addWidget(m_rail);
    row->addWidget(new ColumnRule(this));

    m_page = new PageGround(this);
    m_page->setObjectName(ui::objectName(view, "page"));
    // Created before the page's other children, because Qt stacks later siblings on top. It is in
    // no layout, so resizeEvent has to size it.
    m_grid = new ui::DraftingGrid(28, m_page);
    auto* page = new QVBoxLayout(m_page);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    m_head = new ui::PaneHead(viewText(settingsPane::title(m_pane)), false, m_page);
    m_head->setObjectName(ui::objectName(view, "head"));
    m_head->setContentsMargins(26, 28, 26, 14);
    page->addWidget(m_head);

    m_notices = new QWidget(m_page);
    m_notices->setObjectName(ui::objectName(view, "notices"));
    auto* notices = new QVBoxLayout(m_notices);
    notices->setContentsMargins(26, 0, 26, 14);
    notices->setSpacing(8);
    page->addWidget(m_notices);

    m_detailHolder = new QWidget(m_page);
    auto* detail = new QVBoxLayout(m_detailHolder);
    detail->setContentsMargins(0, 0, 0, 0);
    page->addWidget(m_detailHolder, 1);

    auto* folio = new Folio(m_page);
    folio->setObjectName(ui::objectName(view, "folio"));
    auto* folioRow = new QHBoxLayout(folio);
    folioRow->setContentsMargins(26, 12, 26, 12);
    folioRow->setSpacing(16);
    m_subtitle = new ui::KitLabel(viewText(settingsPane::subtitle(m_pane)), ui::TypeStep::caption, ui::Ink::muted, folio);
    m_subtitle->setObjectName(ui::objectName(view, "folio.subtitle"));
    m_subtitle->setWordWrap(true);
    folioRow->addWidget(m_subtitle, 1); // the row's 16 between items keeps the 8 the link needs
    auto* help = new HelpLink(folio);
    help->setObjectName(ui::objectName(view, "folio.help"));
    connect(help, &QAbstractButton::clicked, this, [this] { showHelp(); });
    folioRow->addWidget(help, 0, Qt::AlignVCenter);
    page->addWidget(folio);
    row->addWidget(m_page, 1);

    // The overlays are made after the rail and the page, which puts them on top, and are not added
    // to the row layout. The steal sheet comes second and so lies over the guide.
    m_guideSheet = new SheetOverlay(this);
    m_guideSheet->setObjectName(ui::objectName(view, "guideSheet"));
    m_guideSheet->onEscape = [this] { closeHelp(); };
    m_stealSheet = new SheetOverlay(this);
    m_stealSheet->setObjectName(ui::objectName(view, "stealSheet"));
    // The sheet is looked up at each key press instead of being captured, since refreshSteal
    // replaces the card for every new steal.
    m_stealSheet->onEscape = [this] {
        if (auto* sheet = stealSheet())
            sheet->cancel();
    };
    m_stealSheet->onReturn = [this] {
        if (auto* sheet = stealSheet())
            sheet->moveIt();
    };

    m_rail->setSelected(m_pane);
    // Fills m_detailHolder, whose layout must exist by now.
    buildDetail();
    refreshNotices();

    m_subscriptions.push_back(model.observe(ModelField::pendingPane, [this] { consumePendingPane(); }));
    m_subscriptions.push_back(model.observe(ModelField::savedFlash, [this] { flashSaved(); }));
    m_subscriptions.push_back(model.observe(ModelField::pendingSteal, [this] { refreshSteal(); }));
    // This observer hears every field and picks those that can alter the rail's status line.
    // Notices need their strips rebuilt as well, hence the fall through.
    m_subscriptions.push_back(model.observe([this](ModelField field) {
        switch (field) {
        case ModelField::notices:
            refreshNotices();
            [[fallthrough]];
        case ModelField::accessibilityTrusted:
        case ModelField::competitors:
        case ModelField::unregistered:
            m_rail->refreshStatus();
            break;
        default:
            break;
        }
    }));

    // The view appears: the pane on show is remembered, and a pane asked for is switched to.
    if (m_env.paneShown)
        m_env.paneShown(m_pane);
    // Handles a pane request or a steal that was already in the model before this window began to
    // observe it. It comes after paneShown, so a request for another pane is the last one
    // reported.
    consumePendingPane();
    refreshSteal();
}

SettingsWindow::~SettingsWindow()
{
    // Pending flashes and subscriptions are ended first, so that no callback can reach the window
    // while it is being taken apart.
    for (ScheduledCall& flash : m_flashes)
        flash.cancel();
    m_subscriptions.clear();
    // The pane's view holds this window's environment: it goes while the environment lives.
    delete m_detail;
    m_detail = nullptr;
}

void SettingsWindow::consumePendingPane()
{
    const std::optional<std::string>& pending = m_env.model.pendingPane();
    if (!pending)
        return;
    // Only an exact raw value is served; other text stays where it is for whoever understands it.
    const std::optional<SettingsPane> pane = settingsPane::fromRawValue(*pending);
    if (!pane)
        return;
    // The pane is a converted copy, so clearing the model's text afterwards does not affect it. If
    // clearing it triggers the observer again, the nested call finds no request and returns.
    setPane(*pane);
    m_env.model.setPendingPane(std::nullopt);
}

void SettingsWindow::setPane(SettingsPane pane)
{
    // Choosing the current pane changes nothing: its view is kept, along with an open guide and a
    // running recording.
    if (pane == m_pane)
        return;
    m_pane = pane;
    // The guide was built for the pane being left, and its own links also lead here.
    closeHelp();
    if (m_env.paneShown)
        m_env.paneShown(pane);
    // Ends the recording before buildDetail replaces the view in which it was started.
    m_env.model.endRecording();
    m_rail->setSelected(pane);
    m_head->setTitle(viewText(settingsPane::title(pane)));
    m_subtitle->setText(viewText(settingsPane::subtitle(pane)));
    buildDetail();
}

void SettingsWindow::buildDetail()
{
    if (m_detail) {
        // The old view may be the sender of what changed the pane: it goes on the next turn.
        m_detail->hide();
        // Until the event loop deletes it, the old view still exists beside the new one; hidden,
        // it takes no room in the layout.
        m_detail->deleteLater();
    }
    m_detail = makePaneView(m_pane, m_env, m_detailHolder);
    m_detailHolder->layout()->addWidget(m_detail);
    m_detail->show();
}

void SettingsWindow::flashSaved()
{
    m_saved = true;
    m_head->setSaved(true);
    // Each save runs its own fall 1.4 s later; a later save neither cancels nor extends it.
    QPointer<SettingsWindow> self(this);
    // With saves at 0 s and 1 s the mark goes out at 1.4 s, and the second fall at 2.4 s finds it
    // already off. The handles are kept so that the destructor can cancel what is still waiting.
    m_flashes.push_back(m_env.scheduler.schedule(savedFlashLength, [self] {
        if (!self)
            return;
        self->m_saved = false;
        self->m_head->setSaved(false);
    }));
}

void SettingsWindow::refreshNotices()
{
    auto* column = static_cast<QVBoxLayout*>(m_notices->layout());
    // Only direct children are taken, which are the strips added below, so the whole list is
    // rebuilt at each change.
    for (QWidget* strip : m_notices->findChildren<ui::NoticeStrip*>(QString(), Qt::FindDirectChildrenOnly)) {
        // A strip's own Dismiss may be what removed it: it goes on the next turn.
        strip->hide();
        // Detached at once, so that another refresh before the deletion does not find the same
        // strip again.
        strip->setParent(nullptr);
        strip->deleteLater();
    }
    AppModel& model = m_env.model;
    for (const Notice& notice : model.notices()) {
        // The dismiss callback outlives this loop and dismissing changes the list, so it carries
        // its own copy of the id and not a reference to the notice.
        const std::string id = notice.id;
        auto* strip = new ui::NoticeStrip(notice, *m_env.desktop, [&model, id] { model.dismissNotice(id); }, m_notices);
        strip->setObjectName(ui::objectName("notice", id));
        column->addWidget(strip);
    }
    // No notices: the block takes no space at all, not even its padding.
    m_notices->setVisible(!model.notices().empty());
}

void SettingsWindow::refreshSteal()
{
    const std::optional<ShortcutSteal>& steal = m_env.model.pendingSteal();
    // The steal was answered or withdrawn. The overlay is hidden before its card is taken away, so
    // stealSheet() returns null from then on.
    if (!steal) {
        m_stealSheet->hide();
        m_stealSheet->setCard(nullptr);
        return;
    }
    // A repeated report of the same steal leaves the open sheet and its focus alone; a different
    // id replaces the card.
    if (StealSheet* shown = stealSheet(); shown && shown->steal().id == steal->id)
        return;
    // A sheet is modal: a recording behind it could not go on.
    m_env.model.endRecording();
    auto* sheet = new StealSheet(m_env.model, *steal);
    m_stealSheet->setCard(sheet);
    m_stealSheet->present(sheet->moveButton());
}

StealSheet* SettingsWindow::stealSheet() const
{
    // isVisibleTo asks whether the overlay would show if the window did. The constructor can
    // present a sheet before the window is on screen, when isVisible would still be false. The
    // cast holds because only refreshSteal sets this overlay's card, and always to a StealSheet.
    return m_stealSheet->isVisibleTo(this) ? static_cast<StealSheet*>(m_stealSheet->card()) : nullptr;
}

PageGuide* SettingsWindow::pageGuide() const
{
    // Goes by the flag and not by the card, because closeHelp hides the overlay without removing
    // the card.
    return m_showingHelp ? static_cast<PageGuide*>(m_guideSheet->card()) : nullptr;
}

void SettingsWindow::showHelp()
{
    m_env.model.endRecording();
    m_showingHelp = true;
    // A new guide is made at each opening, so it matches the pane on show at that moment.
    m_guideSheet->setCard(new PageGuide(
        m_pane, [this](SettingsPane pane) { setPane(pane); }, [this] { closeHelp(); }));
    m_guideSheet->present();
    // Presenting the guide may cover a steal that is still waiting for an answer; raising the
    // steal sheet keeps it in front, in line with the order in escape.
    if (m_stealSheet->isVisibleTo(this))
        m_stealSheet->raise();
}

void SettingsWindow::closeHelp()
{
    if (!m_showingHelp)
        return;
    m_showingHelp = false;
    m_guideSheet->hide();
}

void SettingsWindow::escape()
{
    // One press undoes one layer: first the steal, then the guide, and only with neither open the
    // window itself.
    if (StealSheet* sheet = stealSheet()) {
        sheet->cancel();
        return;
    }
    if (m_showingHelp) {
        closeHelp();
        return;
    }
    close();
}

void SettingsWindow::keyPressEvent(QKeyEvent* event)
{
    // Escape with a modifier held is left to QWidget and closes nothing here.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        escape();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SettingsWindow::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps the window open and skips closed(), so a recording or a steal goes
    // on until a close is really accepted.
    if (!m_closingNow && !m_safeClose.shouldClose(*m_closeTarget)) {
        event->ignore();
        return;
    }
    event->accept();
    closed();
}

void SettingsWindow::closed()
{
    // A recording and a move waiting for an answer end with the window; a move left pending
    // would come back at the next opening.
    m_env.model.endRecording();
    m_env.model.cancelSteal();
    closeHelp();
}

void SettingsWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The end of full screen arrives as this event, and passing it on tells m_safeClose how a
    // close it put off is progressing. Other state changes are reported too.
    if (event->type() == QEvent::WindowStateChange)
        m_safeClose.stateChanged(*m_closeTarget);
}

bool SettingsWindow::focusNextPrevChild(bool next)
{
    // Qt's own tab chain is used only when the reading order finds no widget to move to.
    return ui::focusNextInReadingOrder(*this, next) || QWidget::focusNextPrevChild(next);
}

void SettingsWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The grid covers the whole page, so it takes the page's own rectangle, which starts at 0, 0
    // in the page's coordinates.
    m_grid->setGeometry(m_page->rect());
}

} // namespace panefit
