#include "ui/settings/tremor_log/tremor_log_pane.h"

#include "ui/kit/kit_label.h"
#include "ui/kit/object_names.h"
#include "ui/kit/placement_icon.h"
#include "ui/kit/scheme.h"
#include "ui/kit/sheet.h"
#include "ui/kit/symbols.h"
#include "ui/settings/card_list.h"
#include "ui/settings/elided_text.h"
#include "ui/settings/rail_fonts.h"
#include "ui/settings/symbol_icon.h"
#include "ui/settings/tremor_log/activity_days.h"
#include "ui/settings/view_text.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace panefit {

namespace {

constexpr std::string_view view = "tremorLog";
constexpr double captionSize = 12;
// The time's and the icon's columns.
constexpr int timeWidth = 66;
constexpr int iconWidth = 14;
// Application names come from other programs: a long one is cut rather than widening the page.
constexpr int widestApp = 200;
// The same for the display a move went to, after its size.
constexpr int widestResult = 220;
// The least room the window's title keeps beside them.
constexpr int widestWindowFloor = 96;

// A placement's miniature, tinted `muted` at paint time.
class PlacementMark final : public QWidget {
public:
    PlacementMark(Placement placement, QWidget* parent) : QWidget(parent), m_placement(placement)
    {
        setFixedSize(14, 14);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const QImage icon = ui::placementIcon(m_placement, 14, devicePixelRatioF());
        if (icon.isNull())
            return;
        const QImage tinted = ui::tinted(icon, ui::paletteOf(this).muted);
        const QSizeF drawn = QSizeF(tinted.size()) / tinted.devicePixelRatio();
        QPainter painter(this);
        painter.drawImage(QPointF((width() - drawn.width()) / 2, (height() - drawn.height()) / 2), tinted);
    }

private:
    Placement m_placement;
};

} // namespace

TremorLogPane::TremorLogPane(SettingsEnvironment& env, QWidget* parent)
    : QWidget(parent), m_env(env), m_time(u"h:mm a", env.panes.calendar), m_day(u"EEE MMM d", env.panes.calendar)
{
    setObjectName(ui::objectName(view, "pane"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_subscriptions.push_back(env.model.observe(ModelField::activity, [this] { rebuild(); }));
    rebuild();
}

TremorLogPane::~TremorLogPane() = default;

void TremorLogPane::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!std::exchange(m_loaded, true))
        m_env.model.refreshActivity();
}

void TremorLogPane::rebuild()
{
    for (QWidget* old : {static_cast<QWidget*>(m_list), m_empty}) {
        if (old) {
            old->hide();
            old->deleteLater();
        }
    }
    m_list = nullptr;
    m_empty = nullptr;
    const std::vector<ActivityEntry>& activity = m_env.model.activity();

    if (activity.empty()) {
        //   centred column, 10 between: symbol (34), "No tremors yet" (19), the note (caption)
        m_empty = new QWidget(this);
        m_empty->setObjectName(ui::objectName(view, "empty"));
        auto* stack = new QVBoxLayout(m_empty);
        stack->setSpacing(10);
        stack->addStretch(1);
        stack->addWidget(new SymbolIcon("waveform.path.ecg", 34, 34, &ui::Board::Palette::faint, m_empty), 0,
                         Qt::AlignHCenter);
        auto* title = new ui::KitLabel(QStringLiteral("No tremors yet"), ui::TypeStep::body, ui::Ink::fore, m_empty);
        title->setFont(railFonts::condensedHeavy(19));
        stack->addWidget(title, 0, Qt::AlignHCenter);
        auto* note = new ui::KitLabel(QStringLiteral("Every window Panefit moves, and every one an app would not let it "
                                                     "move, is written here for thirty days."),
                                      ui::TypeStep::caption, ui::Ink::muted, m_empty);
        note->setWordWrap(true);
        note->setAlignment(Qt::AlignHCenter);
        // Across the page (a centred label would keep its one-line width and lose its end).
        stack->addWidget(note);
        stack->addStretch(1);
        layout()->addWidget(m_empty);
        return;
    }

    m_list = new CardList(view, this);
    int index = 0;
    for (const ActivityDay& day : activityDays(activity, m_day)) {
        auto* card = new ui::Sheet(day.day, std::nullopt, dayTally(day.entries), 5);
        card->setObjectName(ui::objectName(view, "day." + std::to_string(index++)));
        bool first = true;
        for (const ActivityEntry& entry : day.entries) {
            if (!first)
                card->addWidget(new ui::SheetRule(card));
            first = false;
            card->addWidget(row(entry, card));
        }
        m_list->addCard(card);
    }
    layout()->addWidget(m_list);
}

QWidget* TremorLogPane::row(const ActivityEntry& entry, QWidget* parent) const
{
    //   | time 66 | icon 14 | title 148 | app (natural, at most 200) | window (rest) | size or REFUSED |
    //   |        102         | why it did not land (caption, muted, the rest of the row)          |
    //   11 between items; the second line only for a move that did not land, 2 below the first
    auto* row = new QWidget(parent);
    row->setObjectName(ui::objectName(view, entry.isRefusal() ? "refusal" : "move"));
    const QString time = m_time.format(entry.date);
    row->setAccessibleName(spokenRow(entry, time));
    auto* lines = new QVBoxLayout(row);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(2);
    auto* line = new QHBoxLayout;
    line->setSpacing(11);
    lines->addLayout(line);

    auto* timeText = new ui::KitLabel(time, ui::TypeStep::monoSmall, ui::Ink::faint, row);
    timeText->setObjectName(ui::objectName(view, "time"));
    timeText->setFixedWidth(timeWidth);
    line->addWidget(timeText);

    if (entry.isRefusal()) {
        line->addWidget(new SymbolIcon("nosign", captionSize, iconWidth, ui::Board::orange(), row));
    } else if (const auto placement = placement::fromRawValue(entry.action)) {
        line->addWidget(new PlacementMark(*placement, row));
    } else {
        line->addWidget(new SymbolIcon("rectangle.split.3x1", captionSize, iconWidth, &ui::Board::Palette::muted, row));
    }

    auto* title = new ElidedText(viewText(entry.title), ui::TypeStep::body, ui::Ink::fore, 0, row);
    title->setObjectName(ui::objectName(view, "title"));
    title->setFixedWidth(148);
    line->addWidget(title);
    auto* app = new ElidedText(viewText(entry.app), ui::TypeStep::bodyMedium, ui::Ink::fore, widestApp, row);
    app->setObjectName(ui::objectName(view, "app"));
    // Its natural width while the row has room; a narrow card cuts it rather than the result.
    line->addWidget(app);
    auto* window = new ElidedText(viewText(entry.window), ui::TypeStep::caption, ui::Ink::muted, 0, row);
    window->setObjectName(ui::objectName(view, "window"));
    window->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // Long application and display names shrink before the window's title disappears.
    window->setMinimumWidth(std::min(window->sizeHint().width(), widestWindowFloor));
    line->addWidget(window, 1);

    if (entry.isRefusal()) {
        auto* refused = new ui::KickerText(QStringLiteral("REFUSED"), ui::TypeStep::kicker, 1.2, ui::Ink::accentType, row);
        refused->setObjectName(ui::objectName(view, "refused"));
        line->addWidget(refused);
    } else {
        // The display's name comes from the desktop and may be of any length: it is cut, never
        // the size before it, and never so much that the row outgrows its card.
        const QString text = sizeText(entry);
        auto* size = new ElidedText(text, ui::TypeStep::monoSmall, ui::Ink::faint, widestResult, row);
        size->setObjectName(ui::objectName(view, "size"));
        const qsizetype display = text.indexOf(QStringLiteral(" on "));
        const QFontMetrics metrics(size->font());
        size->setMinimumWidth(std::min(size->sizeHint().width(),
                                       metrics.horizontalAdvance(text.left(display + 5) + QChar(0x2026)) + 1));
        line->addWidget(size);
    }

    if (!entry.isRefusal() && !entry.detail.empty()) {
        // Why the window is not where it was sent ("kept its minimum size 365×508"), under what
        // was done: the size above is the one it really has.
        auto* note = new QHBoxLayout;
        note->setSpacing(0);
        note->addSpacing(timeWidth + iconWidth + 2 * line->spacing());
        auto* detail = new ElidedText(viewText(entry.detail), ui::TypeStep::caption, ui::Ink::muted, 0, row);
        detail->setObjectName(ui::objectName(view, "detail"));
        detail->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        note->addWidget(detail, 1);
        lines->addLayout(note);
    }
    return row;
}

} // namespace panefit
