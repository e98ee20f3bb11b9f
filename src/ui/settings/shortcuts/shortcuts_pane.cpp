/*
 * Lays out the preset chips, a hint and one card of rows per placement group, and keeps them in
 * step with the model. Chips and rows write only to the model; its observers then call the refresh
 * methods, so no click updates the view directly. A settings change rebuilds the chips and
 * refreshes the rows, a recording change swaps the hint and refreshes the rows, and a change in
 * refused hot keys touches the rows alone. Whatever may alter the header's contents or width ends
 * in placeHeader().
 */
#include "ui/settings/shortcuts/shortcuts_pane.h"

#include "core/shortcut_preset.h"
#include "ui/kit/board_chip.h"
#include "ui/kit/key_sentence.h"
#include "ui/kit/kit_label.h"
#include "ui/kit/object_names.h"
#include "ui/kit/scroll_fade.h"
#include "ui/kit/sheet.h"
#include "ui/settings/shortcuts/shortcut_row.h"
#include "ui/settings/view_text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace panefit {

namespace {

constexpr std::string_view view = "shortcuts";

} // namespace

ShortcutsPane::ShortcutsPane(SettingsEnvironment& env, QWidget* parent) : QWidget(parent), m_env(env)
{
    setObjectName(ui::objectName(view, "pane"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The header is placed by hand: one line when chips and hint fit, else the hint below.
    m_header = new QWidget(this);
    m_chipRow = new QWidget(m_header);
    auto* chips = new QHBoxLayout(m_chipRow);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(8);
    chips->addWidget(new ui::KickerText(QStringLiteral("Preset"), ui::TypeStep::kicker, 1.4, ui::Ink::faint, m_chipRow));
    m_idleHint = new ui::KitLabel(QStringLiteral("Click a shortcut, then press the new keys."), ui::TypeStep::caption,
                                  ui::Ink::muted, m_header);
    m_idleHint->setObjectName(ui::objectName(view, "hint"));
    m_recordingHint = new ui::KeySentence(
        ui::parseKeySentence(QStringLiteral("Press the new keys. [[⌫]] clears the row, [[⎋]] cancels.")), 10, 3,
        ui::Ink::muted, m_header);
    m_recordingHint->setObjectName(ui::objectName(view, "hint.recording"));
    m_recordingHint->setFont(ui::Board::caption());
    column->addWidget(m_header);
    // Installed once both hints exist, because the filter leads to placeHeader(), which measures
    // one of them.
    m_chipRow->installEventFilter(this);

    m_list = new QScrollArea(this);
    m_list->setObjectName(ui::objectName(view, "list"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setWidgetResizable(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A scroll bar that is always there keeps the cards' width the same whether or not the list
    // overflows.
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab passes over the scroll area itself and goes to the controls inside it.
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->viewport()->setAutoFillBackground(false);
    auto* cards = new QWidget;
    cards->setAutoFillBackground(false);
    auto* cardLayout = new QVBoxLayout(cards);
    cardLayout->setContentsMargins(26, 0, 26, 24);
    cardLayout->setSpacing(16);
    for (PlacementGroup group : placementGroup::allCases()) {
        const std::vector<Placement> members = placement::inGroup(group);
        auto* card = new ui::Sheet(viewText(placementGroup::rawValue(group)), std::nullopt,
                                   QString::number(members.size()) + QStringLiteral(" placements"), 5, cards);
        card->setObjectName(ui::objectName(view, "group." + std::string(placementGroup::rawValue(group))));
        // Rules go between rows only: a group of four placements gets three.
        bool first = true;
        for (Placement p : members) {
            if (!first)
                card->addWidget(new ui::SheetRule(card));
            first = false;
            auto* row = new ShortcutRow(env, p, card);
            card->addWidget(row);
            // The map holds one row per placement, so a placement must belong to a single group; a
            // second row would take over the entry and the first would no longer be refreshed.
            m_rows[p] = row;
        }
        cardLayout->addWidget(card);
    }
    // Spare height goes below the last card instead of stretching the cards.
    cardLayout->addStretch(1);
    m_list->setWidget(cards);
    new ui::ScrollFade(m_list, &ui::Board::Palette::ground, 84, &ui::Board::Palette::muted);
    column->addWidget(m_list, 1);

    AppModel& model = env.model;
    m_subscriptions.push_back(model.observe(ModelField::settings, [this] {
        refreshChips();
        refreshRows();
    }));
    // Every row is refreshed, since a recording that begins on one row must also stop the recorder
    // that was active before.
    m_subscriptions.push_back(model.observe(ModelField::recording, [this] {
        refreshHint();
        refreshRows();
    }));
    m_subscriptions.push_back(model.observe(ModelField::unregistered, [this] { refreshRows(); }));
    // The rows have already read the model in their constructors, so only the chips and the hint
    // still need filling.
    refreshChips();
    refreshHint();
}

ShortcutsPane::~ShortcutsPane() = default;

void ShortcutsPane::refreshChips()
{
    AppModel& model = m_env.model;
    const std::optional<ShortcutPreset> matched = shortcutPreset::matching(model.settings().shortcuts);
    struct Want {
        QString title;
        bool selected;
        std::function<void()> action;
    };
    std::vector<Want> wanted;
    for (ShortcutPreset preset : shortcutPreset::allCases())
        wanted.push_back({viewText(shortcutPreset::title(preset)), matched == preset, [&model, preset] { model.applyPreset(preset); }});
    // When no preset matches, "Custom" is shown selected and does nothing. When one matches and
    // custom shortcuts are stored, it is the way back to them. Otherwise there is no such chip.
    if (!matched)
        wanted.push_back({QStringLiteral("Custom"), true, {}});
    else if (model.settings().customShortcuts)
        wanted.push_back({QStringLiteral("Custom"), false, [&model] { model.restoreCustomShortcuts(); }});

    // Rebuilt in place; a chip whose own click changed the settings is deleted later, not now.
    for (ui::BoardChip* chip : m_chips) {
        // Hiding takes the old chip out of the row's size hint at once, although the object lives
        // on until a later turn.
        chip->hide();
        chip->deleteLater();
    }
    // Dropped from the list now, so chip() cannot return an old chip that shares its name with a
    // new one.
    m_chips.clear();
    auto* row = static_cast<QHBoxLayout*>(m_chipRow->layout());
    for (const Want& w : wanted) {
        auto* chip = new ui::BoardChip(w.title, w.selected, w.action, m_chipRow);
        chip->setObjectName(ui::objectName(view, "preset." + w.title.toStdString()));
        row->addWidget(chip);
        // A child added to a row on show would appear only on the next turn, after the header
        // was placed without it.
        chip->show();
        m_chips.push_back(chip);
    }
    placeHeader();
}

void ShortcutsPane::refreshHint()
{
    const bool recording = m_env.model.recording().has_value();
    m_idleHint->setVisible(!recording);
    m_recordingHint->setVisible(recording);
    placeHeader();
}

void ShortcutsPane::refreshRows()
{
    // Cheap to call often: a recorder whose combination and recording state are unchanged returns
    // early from both setters.
    for (auto& [p, row] : m_rows)
        row->refresh();
}

std::vector<ui::BoardChip*> ShortcutsPane::chips() const { return m_chips; }

ui::BoardChip* ShortcutsPane::chip(const QString& title) const
{
    // Finds a chip by the object name built from its title. The result is valid only until the
    // next refreshChips(), which replaces every chip.
    for (ui::BoardChip* c : m_chips)
        if (c->objectName() == ui::objectName(view, "preset." + title.toStdString()))
            return c;
    return nullptr;
}

// Asks relative to the header, so the answer is right even while the pane itself is not on screen.
bool ShortcutsPane::hintShowsRecording() const { return m_recordingHint->isVisibleTo(m_header); }

void ShortcutsPane::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeHeader();
}

bool ShortcutsPane::eventFilter(QObject* watched, QEvent* event)
{
    // The header is placed by hand: whenever the chips' row or a hint asks for another size, it
    // is placed again, or the row would squeeze its chips into the room they had before.
    if (event->type() == QEvent::LayoutRequest && watched == m_chipRow)
        placeHeader();
    // The event is passed on, not consumed, so the chip row's own layout still handles it.
    return QWidget::eventFilter(watched, event);
}

void ShortcutsPane::placeHeader()
{
    //   | 26 | chips (8 apart) | >= 12 | hint | 26 |   12 below; stacked: hint 8 below the chips
    constexpr int side = 26, below = 12, gap = 12, stackGap = 8;
    // Chosen from the model by the same test as in refreshHint(), so the hint being measured is
    // the one that is shown.
    QWidget* hint = m_env.model.recording() ? static_cast<QWidget*>(m_recordingHint) : static_cast<QWidget*>(m_idleHint);
    const int available = std::max(0, width() - 2 * side);
    const QSize chips = m_chipRow->sizeHint();
    const QSize hintSize = hint->sizeHint();
    // At a width of 700, 648 is available: chips of 400 and a hint of 230 need 642 and share a
    // line, while a hint of 240 needs 652 and goes below. An exact fit stays on one line.
    m_stacked = chips.width() + gap + hintSize.width() > available;
    int height = 0;
    if (!m_stacked) {
        const int line = std::max(chips.height(), hintSize.height());
        m_chipRow->setGeometry(side, (line - chips.height()) / 2, chips.width(), chips.height());
        // The hint ends at the right margin: with those numbers it starts at 26 + 648 - 230 = 444,
        // 18 after the chips. The lower of the two is centred on the line.
        hint->setGeometry(side + available - hintSize.width(), (line - hintSize.height()) / 2, hintSize.width(),
                          hintSize.height());
        height = line;
    } else {
        m_chipRow->setGeometry(side, 0, chips.width(), chips.height());
        // When stacked, only the hint is narrowed to the room available, and its height is then
        // taken for that width.
        const int hintWidth = std::min(hintSize.width(), available);
        const int hintHeight = hint->hasHeightForWidth() ? hint->heightForWidth(hintWidth) : hintSize.height();
        hint->setGeometry(side, chips.height() + stackGap, hintWidth, hintHeight);
        height = chips.height() + stackGap + hintHeight;
    }
    // The header has no layout of its own, so the column learns its height only from here. Chips
    // 24 high and a hint 16 high give 24 + 12 = 36 on one line and 24 + 8 + 16 + 12 = 60 when
    // stacked.
    m_header->setFixedHeight(height + below);
}

} // namespace panefit
