#include "ui/tour/onboarding_view.h"

#include "ui/kit/board_button.h"
#include "ui/kit/drafting_grid.h"
#include "ui/kit/paint.h"
#include "ui/kit/object_names.h"
#include "ui/kit/panefit_mark.h"
#include "ui/kit/reading_order.h"
#include "ui/kit/scheme.h"
#include "ui/model_bridge.h"
#include "ui/tour/tour_pages.h"
#include "ui/tour/tour_step_dot.h"

#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace panefit {

namespace {

constexpr std::string_view view = "tour";

QString name(std::string_view key) { return ui::objectName(view, key); }

// The ground of the page area with the drafting grid over it.
class TourPageArea final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        // +--+--+--+--+
        // |  |  |  |  |   `ground`, 1-px `grid` lines every 28 px from the top-left corner,
        // +--+--+--+--+   under the page and its 30 / 24 padding alike
        QPainter painter(this);
        const ui::Board::Palette& palette = ui::paletteOf(this);
        painter.fillRect(rect(), palette.ground);
        painter.setPen(QPen(palette.grid, 1));
        for (const QLineF& line : ui::gridLines(width(), height(), 28))
            painter.drawLine(line.translated(0.5, 0.5));
    }
};

// A full-width line of `hairline`, 1 px high.
class TourRule final : public QWidget {
public:
    explicit TourRule(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    // ------------------   1 px of `hairline`, edge to edge
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), ui::paletteOf(this).hairline); }
};

// The footer's face: `sheet` to the window's edges.
class TourFooter final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // +------------------+
    // | 22  buttons   22 |   `sheet` to the edges; 14 above and below the buttons
    // +------------------+
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), ui::paletteOf(this).sheet); }
};

// A navigation button whose label is framed at least `labelWidth` wide.
ui::BoardButton* footerButton(const QString& title, ui::BoardButton::Kind kind, int labelWidth, std::string_view key,
                              QWidget* parent)
{
    auto* button = new ui::BoardButton(title, kind, parent);
    button->setObjectName(name(key));
    // The kit button pads its label by 13 on each side.
    button->setMinimumWidth(labelWidth + 2 * 13);
    return button;
}

} // namespace

// The dark band at the top: the mark, the product word and the page's kicker on ink.
class TourMasthead final : public QWidget {
public:
    explicit TourMasthead(QWidget* parent) : QWidget(parent)
    {
        setObjectName(name("masthead"));
        setFixedHeight(top + std::max<int>(markSize, textHeight()) + bottom + barHeight);
    }

    void setKicker(const QString& kicker)
    {
        m_kicker = kicker;
        setAccessibleName(QStringLiteral("PANEFIT ") + kicker);
        update();
    }
    QString kicker() const { return m_kicker; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // +-----------------------------------------------------------------+
        // | 22 [mark 28] 11  PANEFIT   (17 px heavy condensed, 1.2)      22 |  14 above
        // |                  KICKER    (11 px kicker, 1.4, chalk 55 %)      |  14 below
        // +=================================================================+  2 px accent
        // The window manager draws the title bar above, so the top padding is the bottom one.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(rect(), ui::Board::ink());
        painter.fillRect(QRectF(0, height() - barHeight, width(), barHeight), ui::Board::accent());

        // Right to left the band is mirrored: the mark at the right, the words right-aligned to
        // its left, each still read in its own direction.
        const bool mirrored = isRightToLeft();
        const double band = height() - top - bottom - barHeight;
        const double markX = mirrored ? width() - side - markSize : side;
        ui::paintPanefitMark(painter, QRectF(markX, top + (band - markSize) / 2, markSize, markSize), true,
                             ui::schemeOf(this));

        const QFont product = productFont();
        const QFont kickerFont = ui::trackedFont(ui::Board::kicker(), 1.4);
        const QFontMetricsF pm(product);
        const QFontMetricsF km(kickerFont);
        const double edge = side + markSize + 11;
        const auto xOf = [&](const QFontMetricsF& m, const QString& text) {
            return mirrored ? width() - edge - m.horizontalAdvance(text) : edge;
        };
        double y = top + (band - textHeight()) / 2;
        painter.setLayoutDirection(Qt::LayoutDirectionAuto);
        painter.setFont(product);
        painter.setPen(ui::Board::chalk());
        const QString word = QStringLiteral("PANEFIT");
        painter.drawText(QPointF(xOf(pm, word), y + pm.ascent()), word);
        y += pm.ascent() + pm.descent() + 2;
        painter.setFont(kickerFont);
        painter.setPen(ui::withOpacity(ui::Board::chalk(), 0.55));
        painter.drawText(QPointF(xOf(km, m_kicker), y + km.ascent()), m_kicker);
    }

private:
    static constexpr int side = 22;
    static constexpr int top = 14;
    static constexpr int bottom = 14;
    static constexpr int barHeight = 2;
    static constexpr int markSize = 28;

    static QFont productFont() { return tourTitleFont(17, 1.2); }
    static int textHeight()
    {
        const QFontMetricsF pm(productFont());
        const QFontMetricsF km(ui::Board::kicker());
        return static_cast<int>(std::ceil(pm.ascent() + pm.descent() + 2 + km.ascent() + km.descent()));
    }

    QString m_kicker;
};

OnboardingView::OnboardingView(TourEnvironment& env, int startPage, std::function<void(bool)> finish, QWidget* parent)
    : QWidget(parent), m_env(env), m_startPage(startPage), m_finish(std::move(finish))
{
    setObjectName(name("view"));
    setFixedSize(width, height);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_masthead = new TourMasthead(this);
    column->addWidget(m_masthead);

    m_pageArea = new TourPageArea(this);
    m_pageArea->setObjectName(name("pageArea"));
    auto* areaLayout = new QVBoxLayout(m_pageArea);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    // On a screen with less room than the tour's size the window gets shorter, and the page
    // scrolls over the grid instead of losing its foot.
    m_pageScroll = new QScrollArea(m_pageArea);
    m_pageScroll->setObjectName(name("pageScroll"));
    m_pageScroll->setFrameShape(QFrame::NoFrame);
    m_pageScroll->setWidgetResizable(true);
    m_pageScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pageScroll->setFocusPolicy(Qt::NoFocus);
    m_pageScroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    auto* area = new QVBoxLayout(content);
    area->setContentsMargins(30, 24, 30, 24);
    area->setSpacing(0);
    m_pageScroll->setWidget(content);
    // The grid shows through: the scroll area fills its widget unless told otherwise afterwards.
    content->setAutoFillBackground(false);
    areaLayout->addWidget(m_pageScroll);
    column->addWidget(m_pageArea, 1);

    column->addWidget(new TourRule(this));

    auto* footer = new TourFooter(this);
    footer->setObjectName(name("footer"));
    auto* layers = new QGridLayout(footer);
    layers->setContentsMargins(22, 14, 22, 14);
    auto* buttons = new QWidget(footer);
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    m_back = footerButton(QStringLiteral("Back"), ui::BoardButton::Kind::secondary, 62, "back", buttons);
    // While hidden on the first page it keeps its place, so the other buttons never shift.
    QSizePolicy keepPlace = m_back->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    m_back->setSizePolicy(keepPlace);
    connect(m_back, &QAbstractButton::clicked, this, &OnboardingView::back);
    row->addWidget(m_back);
    row->addSpacing(12 - 10);
    row->addStretch(1);
    m_done = footerButton(QStringLiteral("Done"), ui::BoardButton::Kind::secondary, 62, "done", buttons);
    connect(m_done, &QAbstractButton::clicked, this, [this] { m_finish(false); });
    row->addWidget(m_done);
    m_primary = footerButton(QStringLiteral("Continue"), ui::BoardButton::Kind::primary, 104, "primary", buttons);
    connect(m_primary, &QAbstractButton::clicked, this, &OnboardingView::next);
    row->addWidget(m_primary);
    layers->addWidget(buttons, 0, 0);
    // Made after the buttons, so the dots lie on top and take their own clicks.
    m_dotRow = new QWidget(footer);
    m_dotRow->setObjectName(name("dots"));
    auto* dots = new QHBoxLayout(m_dotRow);
    dots->setContentsMargins(0, 0, 0, 0);
    dots->setSpacing(0);
    layers->addWidget(m_dotRow, 0, 0, Qt::AlignCenter);
    column->addWidget(footer);

    m_bridge = new ui::ModelBridge(m_env.model, this);
    connect(m_bridge, &ui::ModelBridge::changed, this, [this](ModelField field) {
        if (pageReads(field))
            showPage();
        if (field == ModelField::accessibilityTrusted)
            updateFooter();
    });
    showPage();
}

OnboardingView::~OnboardingView() { stopPoll(); }

TourPage OnboardingView::page() const
{
    if (m_index >= 0 && m_index < static_cast<int>(m_pages.size()))
        return m_pages[static_cast<std::size_t>(m_index)];
    return TourPage::welcome;
}

void OnboardingView::goTo(int index)
{
    if (index < 0 || index >= static_cast<int>(m_pages.size()) || index == m_index)
        return;
    m_index = index;
    showPage();
}

void OnboardingView::next()
{
    if (m_index >= static_cast<int>(m_pages.size()) - 1) {
        m_finish(true);
        return;
    }
    goTo(m_index + 1);
}

void OnboardingView::back() { goTo(m_index - 1); }

void OnboardingView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_cameOnScreen)
        cameOnScreen();
    if (!isPolling())
        schedulePoll();
}

void OnboardingView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    stopPoll();
}

void OnboardingView::keyPressEvent(QKeyEvent* event)
{
    const bool control = event->modifiers() & Qt::ControlModifier;
    if (event->key() == Qt::Key_Escape || (control && event->key() == Qt::Key_Period)) {
        m_finish(false);
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        m_primary->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool OnboardingView::focusNextPrevChild(bool next)
{
    return ui::focusNextInReadingOrder(*this, next) || QWidget::focusNextPrevChild(next);
}

void OnboardingView::cameOnScreen()
{
    m_cameOnScreen = true;
    refresh();
    m_pages = tourPage::pagesFor(!m_env.model.competitors().empty());
    m_index = tourPage::clampedStart(m_startPage, m_pages.size());
    auto* dots = static_cast<QHBoxLayout*>(m_dotRow->layout());
    for (std::size_t i = 0; i < m_pages.size(); ++i) {
        auto* dot = new TourStepDot(tourPage::stepName(m_pages[i]), m_dotRow);
        dot->setObjectName(name("dot." + std::to_string(i)));
        connect(dot, &QAbstractButton::clicked, this, [this, i] { goTo(static_cast<int>(i)); });
        dots->addWidget(dot);
        m_dots.push_back(dot);
    }
    showPage();
    // Return presses it anyway; the keyboard starts where the tour goes on.
    m_primary->setFocus(Qt::OtherFocusReason);
}

void OnboardingView::refresh()
{
    m_env.model.refreshTrust();
    m_env.model.refreshCompetitors();
}

void OnboardingView::schedulePoll()
{
    m_polling = true;
    m_poll = m_env.scheduler.schedule(pollInterval, [this] {
        refresh();
        schedulePoll();
    });
}

void OnboardingView::stopPoll()
{
    m_poll.cancel();
    m_polling = false;
}

bool OnboardingView::pageReads(ModelField field) const
{
    switch (page()) {
    case TourPage::welcome:
        return false;
    case TourPage::accessibility:
        return field == ModelField::accessibilityTrusted;
    case TourPage::alsoRunning:
        return field == ModelField::competitors || field == ModelField::settings;
    case TourPage::shortcuts:
        return field == ModelField::settings || field == ModelField::unregistered;
    case TourPage::layouts:
        return field == ModelField::settings;
    }
    return false;
}

void OnboardingView::showPage()
{
    // The old page may hold the button whose click led here: it goes on the next turn.
    if (m_page) {
        m_page->hide();
        m_page->deleteLater();
    }
    QWidget* content = m_pageScroll->widget();
    auto* area = static_cast<QVBoxLayout*>(content->layout());
    while (QLayoutItem* item = area->takeAt(0))
        delete item;
    m_page = buildTourPage(page(), m_env, content);
    area->addStretch(1);
    area->addWidget(m_page);
    area->addStretch(1);
    m_page->show();
    m_masthead->setKicker(tourPage::kicker(page()));
    updateFooter();
}

void OnboardingView::updateFooter()
{
    const bool last = !m_pages.empty() && m_index == static_cast<int>(m_pages.size()) - 1;
    m_back->setVisible(m_index > 0);
    m_done->setVisible(last);
    m_primary->setText(last ? QStringLiteral("Open Settings")
                            : tourPage::nextTitle(page(), m_env.model.accessibilityTrusted()));
    for (std::size_t i = 0; i < m_dots.size(); ++i)
        m_dots[i]->setChecked(static_cast<int>(i) == m_index);
}

} // namespace panefit
