/*
 * Draws the settings window's dark side column and reports clicks on its rows, without deciding
 * the selection itself. A click travels from a RailRow through onSelect to the owner, which
 * answers by calling setSelected on the rail, and only then do the rows change their look. The
 * status at the foot is a snapshot of the model: it is read once at construction and again at each
 * refreshStatus, so the owner must call that when the model's status changes.
 */
#include "ui/settings/settings_rail.h"

#include "model/app_model.h"
#include "ui/kit/app_status.h"
#include "ui/kit/object_names.h"
#include "ui/kit/paint.h"
#include "ui/kit/panefit_mark.h"
#include "ui/kit/return_press.h"
#include "ui/kit/symbols.h"
#include "ui/kit/tokens.h"
#include "ui/settings/rail_fonts.h"
#include "ui/settings/view_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace panefit {

namespace {

constexpr std::string_view view = "settings";

// Text on the rail: a fixed colour, since the rail is dark in both appearances.
QLabel* railText(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // Without this QLabel would guess the format, and text that looks like markup would be
    // rendered as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
    return label;
}

// A rule across the rail: 1 px of chalk at 0.18.
class RailRule final : public QWidget {
public:
    explicit RailRule(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), ui::withOpacity(ui::Board::chalk(), 0.18)); }
};

// The status dot: 6 x 6, accent when ready, orange otherwise.
class StatusDot final : public QWidget {
public:
    explicit StatusDot(QWidget* parent) : QWidget(parent) { setFixedSize(6, 6); }
    // A plain field: whoever changes it must also call update, as refreshStatus does, or the old
    // colour stays on screen.
    bool ready = false;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(ready ? ui::Board::accent() : ui::Board::orange());
        p.drawEllipse(QRectF(rect()));
    }
};

// The product word: heavy condensed capitals, tracked 1.4, on one line at its natural size.
QFont productFont() { return ui::trackedFont(railFonts::condensedHeavy(21), 1.4); }

} // namespace

RailRow::RailRow(SettingsPane pane, QWidget* parent) : QAbstractButton(parent), m_pane(pane)
{
    // The checked state holds the selection. Since nextCheckState is empty, neither a click nor a
    // key toggles it, and setSelected is the way to change it.
    setCheckable(true);
    setAutoExclusive(false);
    setCursor(Qt::PointingHandCursor);
    // Tab reaches a row, but a mouse click does not move the focus to it.
    setFocusPolicy(Qt::TabFocus);
    ui::clickOnReturn(*this);
    setText(viewText(settingsPane::title(pane)));
    setAccessibleName(text());
    setObjectName(ui::objectName(view, "rail." + std::string(settingsPane::rawValue(pane))));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void RailRow::setSelected(bool selected)
{
    // setChecked sets the state directly and bypasses the empty nextCheckState. It does not emit
    // clicked, so selecting a row from code cannot call onSelect and start a loop.
    setChecked(selected);
    update();
}

QSize RailRow::sizeHint() const
{
    // Measured in the heavier weight of the selected row for both states, so a row keeps its
    // height when the selection moves. With a font height of 19 the row is 8 + 19 + 8 = 35 high; a
    // font lower than the symbol's 15 gives 31.
    const QFontMetrics fm(railFonts::proportional(14, QFont::DemiBold));
    return {SettingsRail::fixedWidth, 8 + std::max(fm.height(), 15) + 8};
}

void RailRow::paintEvent(QPaintEvent*)
{
    //   | 18 | symbol (15) | 10 | title ........ | 18 |   8 above and below
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool selected = isChecked();
    if (selected)
        p.fillRect(rect(), ui::Board::accent());
    const QColor symbolColor = selected ? ui::Board::ink() : ui::withOpacity(ui::Board::chalk(), 0.7);
    const QColor titleColor = selected ? ui::Board::ink() : ui::withOpacity(ui::Board::chalk(), 0.78);
    const QPixmap symbol = ui::tintedSymbol(settingsPane::symbol(m_pane), 12, symbolColor, devicePixelRatioF());
    const QRect symbolFrame(18, 0, 15, height());
    if (!symbol.isNull()) {
        const QSizeF size = symbol.deviceIndependentSize();
        // QRect::center rounds down to a whole pixel: for the slot from 18, 15 wide, it gives 25,
        // and the added 0.5 makes that the true middle, 25.5. A symbol 12 wide then starts at
        // 19.5. Sizes are device independent, so the sum holds on scaled screens too.
        p.drawPixmap(QPointF(symbolFrame.center().x() + 0.5 - size.width() / 2, (height() - size.height()) / 2.0), symbol);
    }
    p.setFont(railFonts::proportional(14, selected ? QFont::DemiBold : QFont::Normal));
    p.setPen(titleColor);
    // The title starts at 18 + 15 + 10 = 43 and, at the rail's width of 214, has 214 - 61 = 153
    // left. These numbers must change together with symbolFrame above.
    p.drawText(QRect(18 + 15 + 10, 0, width() - 18 - 15 - 10 - 18, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    // Only focus reached from the keyboard shows: the first row takes focus when the window opens.
    // Chalk would not stand out from the accent of the selected row; ink does.
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange))
        ui::strokeInside(p, QRectF(rect()).adjusted(2, 2, -2, -2), 0, selected ? ui::Board::ink() : ui::Board::chalk(),
                         1);
}

SettingsRail::SettingsRail(AppModel& model, const std::string& version, QWidget* parent)
    : QWidget(parent), m_model(model)
{
    setObjectName(ui::objectName(view, "rail"));
    setFixedWidth(fixedWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* head = new QVBoxLayout;
    head->setContentsMargins(18, 34, 18, 14);
    head->setSpacing(9);
    auto* brand = new QHBoxLayout;
    brand->setSpacing(11);
    brand->addWidget(new ui::PanefitMark(32, true, this));
    auto* word = railText(QStringLiteral("PANEFIT"), productFont(), ui::Board::chalk(), this);
    word->setObjectName(ui::objectName(view, "product"));
    // Keeps the layout from squeezing the word below its natural width and cutting it off.
    word->setMinimumWidth(word->sizeHint().width());
    brand->addWidget(word);
    brand->addStretch(1);
    head->addLayout(brand);
    // An empty version reads "v0", the same as the environment's default.
    auto* versionLine = railText(QStringLiteral("v") + QString::fromStdString(version.empty() ? "0" : version),
                                 ui::Board::monoSmall(), ui::withOpacity(ui::Board::chalk(), 0.5), this);
    versionLine->setObjectName(ui::objectName(view, "version"));
    head->addWidget(versionLine);
    column->addLayout(head);

    auto* rows = new QVBoxLayout;
    rows->setContentsMargins(0, 8, 0, 0);
    rows->setSpacing(0);
    for (SettingsPane pane : settingsPane::allCases) {
        auto* row = new RailRow(pane, this);
        // The pane is captured by value because the loop variable is gone by the time of a click.
        // onSelect is looked up at the click, so the owner may set it after construction, and a
        // rail without it ignores clicks.
        connect(row, &QAbstractButton::clicked, this, [this, pane] {
            if (onSelect)
                onSelect(pane);
        });
        rows->addWidget(row);
        m_rows[pane] = row;
    }
    column->addLayout(rows);
    // The stretch takes all spare height and pushes the foot to the bottom; the fixed 20 after it
    // remains as a gap when there is no height to spare.
    column->addStretch(1);
    column->addSpacing(20);

    auto* foot = new QVBoxLayout;
    foot->setContentsMargins(18, 10, 18, 16);
    foot->setSpacing(10);
    foot->addWidget(new RailRule(this));
    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(7);
    auto* dot = new StatusDot(this);
    dot->setObjectName(ui::objectName(view, "statusDot"));
    // Held as a plain QWidget because StatusDot is known only in this source file. refreshStatus
    // casts it back, so nothing but a StatusDot may be stored here.
    m_dot = dot;
    statusRow->addWidget(dot, 0, Qt::AlignVCenter);
    m_status = railText(QString(), ui::Board::monoSmall(), ui::withOpacity(ui::Board::chalk(), 0.82), this);
    m_status->setObjectName(ui::objectName(view, "status"));
    // The rail's width is fixed, so a long status has to grow downwards.
    m_status->setWordWrap(true);
    statusRow->addWidget(m_status, 1);
    foot->addLayout(statusRow);
    foot->addWidget(new RailRule(this));
    foot->addWidget(railText(QStringLiteral("No account. No telemetry."), ui::Board::monoSmall(),
                             ui::withOpacity(ui::Board::chalk(), 0.62), this));
    column->addLayout(foot);
    // Has to follow the creation of the dot and the status label, since it writes to both.
    refreshStatus();
}

void SettingsRail::setSelected(SettingsPane pane)
{
    // Visits every row, so the previously selected one is cleared in the same pass and exactly one
    // stays selected.
    for (auto& [p, row] : m_rows)
        row->setSelected(p == pane);
}

void SettingsRail::refreshStatus()
{
    // The copy in m_ready is what statusReady returns, so it, the dot and the text all date from
    // the same refresh.
    m_ready = ui::isReady(m_model);
    static_cast<StatusDot*>(m_dot)->ready = m_ready;
    m_dot->update();
    m_status->setText(QString::fromStdString(ui::statusLine(m_model)));
}

QString SettingsRail::statusText() const { return m_status->text(); }

void SettingsRail::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), ui::Board::ink()); }

} // namespace panefit
