/*
 * Builds the About pane once, as a scrolled column of cards, and then keeps the Updates card in
 * step with the model. The build methods create the widgets and store the ones that change later;
 * showUpdates() reads the model and sets their text, state and visibility, at the end of the
 * constructor and again from two model observers. Clicks go the other way, to the model, its
 * callbacks or the desktop. The other cards stay as they were built.
 */
#include "ui/settings/about/about_pane.h"

#include "ui/kit/board_button.h"
#include "ui/kit/board_switch.h"
#include "ui/kit/build_stamp.h"
#include "ui/kit/kit_label.h"
#include "ui/kit/notice_strip.h"
#include "ui/kit/object_names.h"
#include "ui/kit/panefit_mark.h"
#include "ui/kit/paint.h"
#include "ui/kit/scheme.h"
#include "ui/kit/setting_row.h"
#include "ui/kit/sheet.h"
#include "ui/settings/card_list.h"
#include "ui/settings/about/about_texts.h"
#include "ui/settings/rail_fonts.h"
#include "ui/settings/symbol_icon.h"
#include "ui/settings/view_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace panefit {

namespace {

// The view part of each object name made here; CardList gets the same one for its own name, so
// changing it renames them all together.
constexpr std::string_view view = "about";
constexpr double title3 = 20;

// The sheet is made without a parent; addCard() reparents it to the list's column and places it
// below the cards added before it. The order of the calls is therefore the order on the page.
ui::Sheet* card(const QString& kicker, std::optional<QString> dimension, std::string_view key, CardList* list)
{
    auto* sheet = new ui::Sheet(kicker, std::nullopt, std::move(dimension), 11);
    sheet->setObjectName(ui::objectName(view, key));
    list->addCard(sheet);
    return sheet;
}

// A part of a card that comes and goes with its rule: the rule, 11 px, then `content`.
QWidget* ruledPart(std::string_view key, QWidget* parent)
{
    auto* part = new QWidget(parent);
    part->setObjectName(ui::objectName(view, key));
    // Must stay a QVBoxLayout: buildUpdates() casts the part's layout to that type, unchecked, to
    // append the content under the rule.
    auto* column = new QVBoxLayout(part);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(11);
    column->addWidget(new ui::SheetRule(part));
    return part;
}

// For text that may outgrow its line: it wraps and grows downwards, which matters because the card
// list has its horizontal scroll bar switched off.
ui::KitLabel* wrapped(const QString& text, ui::TypeStep step, ui::Ink ink, QWidget* parent)
{
    auto* label = new ui::KitLabel(text, step, ink, parent);
    label->setWordWrap(true);
    return label;
}

// The path box: `raised` with a 1-px `edge` inside, 10 px of padding.
class PathBox final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The palette is looked up at each paint, so the box keeps no colours of its own that
        // could go stale. The fill has to come before the stroke, since it covers the whole rect,
        // edge pixels included.
        const ui::Board::Palette& p = ui::paletteOf(this);
        QPainter painter(this);
        ui::fillShape(painter, rect(), 0, p.raised);
        ui::strokeInside(painter, rect(), 0, p.edge);
    }
};

// The bullet's dash: 6 x 1 px of `accentType`, 8 px below the top of the line.
class Dash final : public QWidget {
public:
    // The height of 9 is the 8 px above the dash plus its own 1 px; a smaller height would clip
    // the dash away.
    explicit Dash(QWidget* parent) : QWidget(parent) { setFixedSize(6, 9); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(0, 8, 6, 1), ui::paletteOf(this).accentType);
    }
};

// The fallback matches the one in versionLine(), so a build without a version reads "v0" both in
// the identity card and in the status row.
std::string runningVersion(const SettingsEnvironment& env) { return env.version.empty() ? "0" : env.version; }

} // namespace

// The build calls run in the order of the cards on the page. buildUpdates() also has to come
// before showUpdates(), which uses the widget pointers it stores; they hold no value until then.
AboutPane::AboutPane(SettingsEnvironment& env, QWidget* parent) : QWidget(parent), m_env(env)
{
    setObjectName(ui::objectName(view, "pane"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* list = new CardList(view, this);
    buildIdentity(list);
    buildUpdates(list);
    buildPrivacy(list);
    buildData(list);
    buildMaker(list);
    column->addWidget(list);

    // Both fields lead to the same full refresh, so the order of their notices does not matter.
    // showUpdates() changes existing widgets and deletes none, so it can run inside a notice that
    // a click in this pane set off.
    m_subscriptions.push_back(env.model.observe(ModelField::updateStatus, [this] { showUpdates(); }));
    m_subscriptions.push_back(env.model.observe(ModelField::automaticUpdateChecks, [this] { showUpdates(); }));
    // The first fill: the status and offer labels are created empty, and which parts of the card
    // are visible is decided only in this call.
    showUpdates();
}

AboutPane::~AboutPane() = default;

void AboutPane::buildIdentity(CardList* cards)
{
    ui::Sheet* sheet = card(QStringLiteral("Panefit"),
                            about::versionLine(m_env.version, m_env.panes.build, ui::buildSha()), "identity", cards);
    // This card passes a dimension, the version line, so there is a label to name; the other cards
    // pass nullopt.
    sheet->dimension()->setObjectName(ui::objectName(view, "version"));
    auto* row = new QWidget(sheet);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(18);
    line->addWidget(new ui::PanefitMark(72, true, row), 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(7);
    auto* tagline = new ui::KitLabel(QStringLiteral("WINDOWS WHERE YOU WANT THEM"), ui::TypeStep::body, ui::Ink::fore, row);
    QFont heavy = railFonts::condensedHeavy(22);
    heavy.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    tagline->setFont(heavy);
    tagline->setWordWrap(true);
    column->addWidget(tagline);
    column->addWidget(wrapped(QStringLiteral("Halves, quarters, thirds, and sixths from the keyboard, layouts that open "
                                             "the apps in them, and one key that puts every window back."),
                              ui::TypeStep::body, ui::Ink::muted, row));
    auto* actions = new QHBoxLayout;
    // The top margin of 3 adds to the column's spacing of 7, so the buttons stand 10 px below the
    // sentence.
    actions->setContentsMargins(0, 3, 0, 0);
    actions->setSpacing(16);
    auto* tour = new ui::BoardButton(QStringLiteral("Panefit Tour"), ui::BoardButton::Kind::primary, row);
    tour->setObjectName(ui::objectName(view, "tour"));
    connect(tour, &QAbstractButton::clicked, this, [this] { m_env.model.replayTour(); });
    actions->addWidget(tour);
    // The caption is the host of the page the click opens, so caption and target change together
    // when productPage() does.
    auto* product = new ui::BoardLink(about::productPage().host(), true, row);
    product->setObjectName(ui::objectName(view, "product"));
    connect(product, &QAbstractButton::clicked, this, [this] { m_env.desktop->openUrl(about::productPage()); });
    actions->addWidget(product);
    auto* maker = new ui::BoardLink(QStringLiteral("Marrowkit"), true, row);
    maker->setObjectName(ui::objectName(view, "maker"));
    connect(maker, &QAbstractButton::clicked, this, [this] { m_env.desktop->openUrl(about::makerPage()); });
    actions->addWidget(maker);
    actions->addStretch(1);
    column->addLayout(actions);
    // A stretch of 1 against the mark's 0 gives the text column all the width left beside the
    // mark, and its labels wrap within that.
    line->addLayout(column, 1);
    sheet->addWidget(row);
}

void AboutPane::buildUpdates(CardList* cards)
{
    ui::Sheet* sheet = card(QStringLiteral("Updates"), std::nullopt, "updates", cards);

    auto* status = new QWidget(sheet);
    auto* statusLine = new QHBoxLayout(status);
    statusLine->setContentsMargins(0, 0, 0, 0);
    statusLine->setSpacing(12);
    m_statusIcon = new SymbolIcon("arrow.triangle.2.circlepath", title3, 24, &ui::Board::Palette::accentType, status);
    m_statusIcon->setObjectName(ui::objectName(view, "status.icon"));
    statusLine->addWidget(m_statusIcon, 0, Qt::AlignVCenter);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(3);
    m_statusFirst = new ui::KitLabel(QString(), ui::TypeStep::bodyMedium, ui::Ink::fore, status);
    m_statusFirst->setObjectName(ui::objectName(view, "status.first"));
    lines->addWidget(m_statusFirst);
    m_statusSecond = wrapped(QString(), ui::TypeStep::caption, ui::Ink::muted, status);
    m_statusSecond->setObjectName(ui::objectName(view, "status.second"));
    lines->addWidget(m_statusSecond);
    statusLine->addLayout(lines, 1);
    // Comes on top of the line's spacing of 12, so 20 px separate the texts from the button.
    statusLine->addSpacing(8);
    m_checkNow = new ui::BoardButton(QStringLiteral("Check Now"), ui::BoardButton::Kind::secondary, status);
    m_checkNow->setObjectName(ui::objectName(view, "checkNow"));
    connect(m_checkNow, &QAbstractButton::clicked, this, [this] {
        // Tested at the click, not when the pane is built: a callback set later still works, and
        // with none set the click does nothing.
        if (m_env.model.onCheckForUpdatesNow)
            m_env.model.onCheckForUpdatesNow();
    });
    statusLine->addWidget(m_checkNow, 0, Qt::AlignVCenter);
    sheet->addWidget(status);

    m_offer = ruledPart("offer", sheet);
    // Valid because ruledPart() installs a QVBoxLayout; the rule is already its first item, so
    // what is added here lands below it.
    auto* offerColumn = static_cast<QVBoxLayout*>(m_offer->layout());
    auto* offerLine = new QHBoxLayout;
    offerLine->setSpacing(12);
    offerLine->addWidget(new SymbolIcon("arrow.down.circle.fill", title3, 24, &ui::Board::Palette::accent, m_offer), 0,
                         Qt::AlignVCenter);
    // Wraps, so a long version gives way to the buttons instead of widening the page.
    m_offerText = wrapped(QString(), ui::TypeStep::bodyMedium, ui::Ink::fore, m_offer);
    // Ignored leaves the label's own width hint out of the layout, so it gets just what the
    // stretch of 1 has left after the icon, links and button.
    m_offerText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_offerText->setObjectName(ui::objectName(view, "offer.text"));
    offerLine->addWidget(m_offerText, 1);
    offerLine->addSpacing(8);
    m_releaseNotes = new ui::BoardLink(QStringLiteral("Release Notes"), true, m_offer);
    m_releaseNotes->setObjectName(ui::objectName(view, "offer.releaseNotes"));
    connect(m_releaseNotes, &QAbstractButton::clicked, this, [this] {
        // The version is read from the model at the click, so the link follows the current offer
        // and not the one shown when the pane was built. A version that yields no page opens
        // nothing.
        if (auto page = about::releaseNotesPage(m_env.model.updateStatus().availability.version()))
            m_env.desktop->openUrl(*page);
    });
    offerLine->addWidget(m_releaseNotes, 0, Qt::AlignVCenter);
    m_install = new ui::BoardButton(QStringLiteral("Install"), ui::BoardButton::Kind::primary, m_offer);
    m_install->setObjectName(ui::objectName(view, "offer.install"));
    connect(m_install, &QAbstractButton::clicked, this, [this] {
        if (m_env.model.onInstallUpdate)
            m_env.model.onInstallUpdate();
    });
    offerLine->addWidget(m_install, 0, Qt::AlignVCenter);
    // Shares its place with the Install button: showUpdates() shows one of the two, depending on
    // whether this copy can update itself.
    m_offerPlace = new ui::BoardLink(about::productPage().host(), true, m_offer);
    m_offerPlace->setObjectName(ui::objectName(view, "offer.place"));
    connect(m_offerPlace, &QAbstractButton::clicked, this, [this] { m_env.desktop->openUrl(about::productPage()); });
    offerLine->addWidget(m_offerPlace, 0, Qt::AlignVCenter);
    offerColumn->addLayout(offerLine);
    sheet->addWidget(m_offer);

    // The wording is settled here, once; showUpdates() only shows or hides the line.
    m_installKind = wrapped(m_env.panes.installKind.empty()
                                ? QStringLiteral("This copy cannot update itself.")
                                : viewText(m_env.panes.installKind),
                            ui::TypeStep::caption, ui::Ink::muted, sheet);
    m_installKind->setObjectName(ui::objectName(view, "installKind"));
    sheet->addWidget(m_installKind);

    m_automatic = ruledPart("automatic", sheet);
    auto* automaticColumn = static_cast<QVBoxLayout*>(m_automatic->layout());
    m_automaticSwitch = new ui::BoardSwitch(QStringLiteral("Check for updates automatically"));
    m_automaticSwitch->setObjectName(ui::objectName(view, "automatic.switch"));
    // Qt emits clicked for a click but not for setChecked(), so this passes on what the user did.
    // The model's notice then brings the stored value back through showUpdates().
    connect(m_automaticSwitch, &QAbstractButton::clicked, this,
            [this](bool on) { m_env.model.setAutomaticUpdateChecks(on); });
    automaticColumn->addWidget(new ui::SettingRow(QStringLiteral("Check for updates automatically"),
                                                  QStringLiteral("Once a day."), m_automaticSwitch, m_automatic));
    sheet->addWidget(m_automatic);
}

void AboutPane::buildPrivacy(CardList* cards)
{
    ui::Sheet* sheet = card(QStringLiteral("What Leaves This Computer"), std::nullopt, "privacy", cards);
    auto* bullets = new QWidget(sheet);
    auto* column = new QVBoxLayout(bullets);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(7);
    for (const QString& text : {QStringLiteral("By default, the daily update check (switch it off under Updates)."),
                                QStringLiteral("No telemetry, no analytics, no account."),
                                QStringLiteral("Everything else stays on this computer, as readable files.")}) {
        auto* line = new QHBoxLayout;
        line->setSpacing(9);
        // Aligned to the top so the dash stays beside the first line when the text next to it
        // wraps onto several.
        line->addWidget(new Dash(bullets), 0, Qt::AlignTop);
        line->addWidget(wrapped(text, ui::TypeStep::body, ui::Ink::muted, bullets), 1);
        column->addLayout(line);
    }
    sheet->addWidget(bullets);
}

void AboutPane::buildData(CardList* cards)
{
    ui::Sheet* sheet = card(QStringLiteral("Your Data"), std::nullopt, "data", cards);
    auto* row = new QWidget(sheet);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    auto* box = new PathBox(row);
    auto* boxLine = new QHBoxLayout(box);
    boxLine->setContentsMargins(10, 10, 10, 10);
    // A folder given by the environment wins; otherwise it is the directory of the model's store.
    // The full path is kept in `folder` for the button, while the label shows the shortened form.
    const QString folder = QString::fromStdString(
        m_env.panes.dataFolder.empty() ? m_env.model.store().directory().string() : m_env.panes.dataFolder);
    // The home folder is used only to shorten the label. If HOME is unset as well, the string is
    // empty and homeRelativePath() returns the path unchanged.
    const QString home = m_env.panes.homeFolder.empty() ? QString::fromLocal8Bit(qgetenv("HOME"))
                                                        : QString::fromStdString(m_env.panes.homeFolder);
    auto* path = wrapped(about::homeRelativePath(folder, home),
                         ui::TypeStep::monoSmall, ui::Ink::fore, box);
    path->setObjectName(ui::objectName(view, "path"));
    path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    boxLine->addWidget(path, 1);
    line->addWidget(box, 1);
    auto* show = new ui::BoardButton(QStringLiteral("Show in Files"), ui::BoardButton::Kind::secondary, row);
    show->setObjectName(ui::objectName(view, "showInFiles"));
    // `folder` is captured by value because the local is gone by the time of a click. It is the
    // full path, not the "~" text, which is only a way of writing it for the reader.
    connect(show, &QAbstractButton::clicked, this, [this, folder] { m_env.desktop->showFile(folder); });
    line->addWidget(show, 0, Qt::AlignVCenter);
    sheet->addWidget(row);
}

void AboutPane::buildMaker(CardList* cards)
{
    // A plain row instead of a Sheet, so it has no kicker or key; it starts without a parent and
    // addCard() gives it one. The leading stretch pushes its content to the right edge.
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    line->addStretch(1);
    line->addWidget(new ui::KitLabel(QStringLiteral("by"), ui::TypeStep::monoSmall, ui::Ink::faint, row));
    auto* maker = new ui::BoardLink(QStringLiteral("Marrowkit"), true, row);
    maker->setObjectName(ui::objectName(view, "makerLine"));
    connect(maker, &QAbstractButton::clicked, this, [this] { m_env.desktop->openUrl(about::makerPage()); });
    line->addWidget(maker);
    cards->addCard(row);
}

// Sets every changing part of the card from the model's current values and keeps nothing between
// calls, so it can run at any time after buildUpdates() and repeating it does no harm.
void AboutPane::showUpdates()
{
    AppModel& model = m_env.model;
    const UpdateStatus& status = model.updateStatus();
    const bool upToDate = status.availability.kind() == UpdateAvailability::Kind::upToDate;
    // A running check takes precedence over an earlier result: the checkmark gives way to the
    // arrows until the check has ended.
    m_statusIcon->setSymbol(upToDate && !status.checking ? "checkmark.circle" : "arrow.triangle.2.circlepath",
                            &ui::Board::Palette::accentType);
    // The environment's clock, when there is one, decides what "now" means for the last-check
    // line; the system clock is the fallback.
    const WallTime now = m_env.panes.clock ? m_env.panes.clock->now() : std::chrono::system_clock::now();
    const about::StatusLines lines = about::statusLines(status, runningVersion(m_env), now, m_env.panes.calendar);
    m_statusFirst->setText(lines.first);
    m_statusSecond->setText(lines.second);
    // Off while a check runs, so a second one cannot be started from here, and off for good on a
    // copy that cannot update itself.
    m_checkNow->setEnabled(!status.checking && status.canUpdate);

    const bool offered = status.availability.kind() == UpdateAvailability::Kind::available;
    m_offer->setVisible(offered);
    // Without an offer the texts inside are left as they were; they are hidden with the part and
    // rewritten before it shows again.
    if (offered) {
        const QString version = viewText(status.availability.version());
        m_offerText->setText(QStringLiteral("v") + version + QStringLiteral(" is available."));
        // The same test the click makes, so the link is not shown for a version text that has no
        // page.
        m_releaseNotes->setVisible(about::releaseNotesPage(status.availability.version()).has_value());
        m_install->setVerbatimTail(QStringLiteral("v") + version);
        // A copy that cannot update itself would only fail to install: it links to where the
        // version is instead, and the install-kind line below says why.
        m_install->setVisible(status.canUpdate);
        m_offerPlace->setVisible(!status.canUpdate);
    }
    // Depends on canUpdate alone, so the explanation stands there with or without an offer,
    // including under a disabled Check Now.
    m_installKind->setVisible(!status.canUpdate);

    const std::optional<bool>& automatic = model.automaticUpdateChecks();
    // No value means there is no setting to show, so the rule and the whole row go. A stored false
    // is a value: the row stays, with the switch off.
    m_automatic->setVisible(automatic.has_value());
    // The switch is touched only when it differs from the model, so a refresh for another reason
    // leaves it alone.
    if (automatic && m_automaticSwitch->isOn() != *automatic)
        m_automaticSwitch->setOn(*automatic);
}

} // namespace panefit
