/*
 * Shows the application's general settings as a list of cards and keeps them in step with the
 * model. Data runs in a circle: a control's handler calls writeSettings(), the model tells its
 * observers, and the show methods write the model's state back into the controls, so no control is
 * the source of truth. Permission, other running window managers and the startup entry can change
 * outside the application, so while the pane is visible a repeating scheduled call runs refresh().
 * The cards must be built before the observers and the first show calls, which use the widgets
 * directly.
 */
#include "ui/settings/general/general_pane.h"

#include "core/shortcut_preset.h"
#include "ui/kit/board_button.h"
#include "ui/kit/board_segmented.h"
#include "ui/kit/board_slider.h"
#include "ui/kit/board_switch.h"
#include "ui/kit/kit_label.h"
#include "ui/kit/object_names.h"
#include "ui/kit/setting_row.h"
#include "ui/kit/sheet.h"
#include "ui/settings/card_list.h"
#include "ui/settings/symbol_icon.h"
#include "ui/settings/view_text.h"
#include "ui/settings/whole_number.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace panefit {

namespace {

// The first part of each object name given here, which keeps names such as "gap" apart from those
// of other panes.
constexpr std::string_view view = "general";
constexpr double title3 = 20;

// Makes a titled sheet, names it and adds it to the list. Cards appear in the order of these
// calls, so the order of the build methods in the constructor is the order on screen.
ui::Sheet* card(const QString& kicker, std::string_view key, CardList* list)
{
    auto* sheet = new ui::Sheet(kicker, std::nullopt, std::nullopt, 11);
    sheet->setObjectName(ui::objectName(view, key));
    list->addCard(sheet);
    return sheet;
}

// A row of icon, a two-line column and whatever follows at the trailing edge, centred vertically.
QHBoxLayout* iconRow(QWidget* icon, ui::KitLabel* title, ui::KitLabel* detail, QWidget* row)
{
    // Given `row` as its parent, the layout installs itself on it, so `row` must not have a layout
    // yet. The line is returned so that callers can append buttons after the text.
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(11);
    line->addWidget(icon, 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    column->addWidget(title);
    // A long detail wraps instead of widening the row; the column's stretch of 1 gives it the
    // width the icon and buttons leave.
    detail->setWordWrap(true);
    column->addWidget(detail);
    line->addLayout(column, 1);
    return line;
}

// The label goes to the switch itself, while the visible text comes from the SettingRow around it.
ui::BoardSwitch* hiddenLabelSwitch(const QString& label, std::string_view key, QWidget* parent)
{
    auto* control = new ui::BoardSwitch(label, parent);
    control->setObjectName(ui::objectName(view, key));
    return control;
}

// A slider that takes the width with its value at the trailing edge in a 44-px box.
QWidget* sliderWithValue(ui::BoardSlider* slider, ui::KitLabel* value, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    // The slider and its value label are created without a parent; from here on the box owns both.
    slider->setParent(box);
    slider->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    line->addWidget(slider, 1);
    value->setParent(box);
    // 44 px holds every value the slider writes; a hand-edited one may need more.
    value->setMinimumWidth(44);
    // Right alignment keeps the figures on the trailing edge as their number of digits changes.
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line->addWidget(value);
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return box;
}

// The position of `a` in appearance::allCases(), which is also its segment's index, or -1 when it
// is not in the list.
int appearanceIndex(Appearance a)
{
    const auto all = appearance::allCases();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i] == a)
            return static_cast<int>(i);
    return -1;
}

// True for any name that begins with "Rectangle", as long as the current shortcuts are not that
// preset already. Applying the preset therefore makes the offer disappear, and changing a key
// afterwards can bring it back.
bool offersRectangleKeys(std::string_view name, const ShortcutMap& shortcuts)
{
    return name.starts_with("Rectangle") && shortcutPreset::matching(shortcuts) != ShortcutPreset::rectangle;
}

} // namespace

GeneralPane::GeneralPane(SettingsEnvironment& env, QWidget* parent) : QWidget(parent), m_env(env)
{
    setObjectName(ui::objectName(view, "pane"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_list = new CardList(view, this);
    buildPermission(m_list);
    buildCompetitorCard(m_list);
    buildAppearance(m_list);
    buildTiling(m_list);
    buildApp(m_list);
    column->addWidget(m_list);

    AppModel& model = env.model;
    // The settings hold the shortcuts, and the offer of Rectangle's keys depends on them, so a
    // settings change has to bring the competitor rows up to date too.
    m_subscriptions.push_back(model.observe(ModelField::settings, [this] {
        showSettings();
        showCompetitors();
    }));
    m_subscriptions.push_back(model.observe(ModelField::accessibilityTrusted, [this] { showPermission(); }));
    m_subscriptions.push_back(model.observe(ModelField::competitors, [this] { showCompetitors(); }));
    m_subscriptions.push_back(model.observe(ModelField::loginItemNote, [this] { showLoginNote(); }));
    // Only reads the state. Adjusting the launch setting to it is left to readLoginItem(), so
    // building the pane writes no settings.
    if (env.panes.loginItemState)
        m_loginStatus = env.panes.loginItemState();
    // The observers report changes, so the state the model already has is shown once by hand.
    showPermission();
    showCompetitors();
    showSettings();
    showLoginNote();
    showApproval();
}

// Cancels the waiting tick, whose callback holds a bare pointer to this pane.
GeneralPane::~GeneralPane() { stopPolling(); }

// Builds the row with empty texts; showPermission() fills them in and decides whether the button
// is visible.
void GeneralPane::buildPermission(CardList* cards)
{
    ui::Sheet* sheet = card(QStringLiteral("Permission"), "permission", cards);
    auto* row = new QWidget(sheet);
    m_permissionIcon = new SymbolIcon("checkmark.seal.fill", title3, 24, &ui::Board::Palette::accentType, row);
    m_permissionTitle = new ui::KitLabel(QString(), ui::TypeStep::bodyMedium, ui::Ink::fore, row);
    m_permissionTitle->setObjectName(ui::objectName(view, "permission.title"));
    m_permissionTitle->setWordWrap(true);
    m_permissionDetail = new ui::KitLabel(QString(), ui::TypeStep::caption, ui::Ink::muted, row);
    m_permissionDetail->setObjectName(ui::objectName(view, "permission.detail"));
    QHBoxLayout* line = iconRow(m_permissionIcon, m_permissionTitle, m_permissionDetail, row);
    m_permissionButton = new ui::BoardButton(QStringLiteral("Open Settings"), ui::BoardButton::Kind::primary, row);
    m_permissionButton->setObjectName(ui::objectName(view, "permission.open"));
    connect(m_permissionButton, &QAbstractButton::clicked, this, [this] {
        // The action is supplied from outside and may be unset; calling an empty std::function
        // would throw.
        if (m_env.panes.openPermissionSettings)
            m_env.panes.openPermissionSettings();
    });
    line->addWidget(m_permissionButton, 0, Qt::AlignVCenter);
    sheet->addWidget(row);
}

// Only the empty card is made here. showCompetitors() creates its rows and hides the card while
// there are none.
void GeneralPane::buildCompetitorCard(CardList* cards)
{
    m_competitorCard = card(QStringLiteral("Also Running"), "competitors", cards);
}

void GeneralPane::buildAppearance(CardList* cards)
{
    ui::Sheet* sheet = card(QStringLiteral("Appearance"), "appearanceCard", cards);
    // The segments must stand in the order of appearance::allCases(), because the picked index is
    // used directly as an index into that list.
    m_appearance = new ui::BoardSegmented(
        QStringLiteral("Appearance"), {QStringLiteral("Match System"), QStringLiteral("Light"), QStringLiteral("Dark")},
        appearanceIndex(m_env.model.settings().appearance));
    m_appearance->setObjectName(ui::objectName(view, "appearance"));
    connect(m_appearance, &ui::BoardSegmented::picked, this, [this](int index) {
        const auto all = appearance::allCases();
        // Checked before the cast to an unsigned type, where -1 would turn into a huge index.
        if (index < 0 || index >= static_cast<int>(all.size()))
            return;
        writeSettings([&](Settings& s) { s.appearance = all[static_cast<std::size_t>(index)]; });
    });
    sheet->addWidget(new ui::SettingRow(QStringLiteral("Panefit's windows and menu"),
                                        QStringLiteral("Follow the desktop, or stay light or dark whatever it is set to."),
                                        m_appearance, sheet));
}

void GeneralPane::buildTiling(CardList* cards)
{
    ui::Sheet* sheet = card(QStringLiteral("Tiling"), "tiling", cards);
    // Builds one slider row. `control` and `value` are references to the pane's own pointers, so
    // the call fills in the members showSettings() uses later. `field` names the Settings member
    // to write, which lets one handler serve both sliders.
    auto slider = [&](const QString& label, const QString& hint, double lo, double hi, double step, std::string_view key,
                      ui::BoardSlider*& control, ui::KitLabel*& value, double Settings::*field) {
        control = new ui::BoardSlider(lo, hi, step, label);
        control->setObjectName(ui::objectName(view, key));
        value = new ui::KitLabel(QString(), ui::TypeStep::mono, ui::Ink::fore);
        value->setObjectName(ui::objectName(view, std::string(key) + ".value"));
        // Captures `field` by value, since the handler runs long after this method and its
        // parameters are gone. The value label is not touched here; it follows when the changed
        // settings are shown.
        connect(control, &ui::BoardSlider::valueEdited, this,
                [this, field](double v) { writeSettings([&](Settings& s) { s.*field = v; }); });
        sheet->addWidget(new ui::StackedRow(label, hint, sliderWithValue(control, value, sheet), sheet));
    };
    // From 0 to 40 in steps of 2, which gives 21 positions.
    slider(QStringLiteral("Gap between windows"),
           QStringLiteral("The space Panefit leaves at every shared edge and every screen edge."), 0, 40, 2, "gap", m_gap,
           m_gapValue, &Settings::gap);
    sheet->addWidget(new ui::SheetRule(sheet));
    m_cycling = hiddenLabelSwitch(QStringLiteral("Repeat a shortcut to cycle sizes"), "cycling", sheet);
    // Uses clicked rather than toggled: Qt emits clicked when a button is activated, not when its
    // state is set with setChecked(), so showing a setting does not come back as a write.
    connect(m_cycling, &QAbstractButton::clicked, this,
            [this](bool on) { writeSettings([&](Settings& s) { s.cycling = on; }); });
    sheet->addWidget(new ui::SettingRow(QStringLiteral("Repeat a shortcut to cycle sizes"),
                                        QStringLiteral("A second press of Left Half goes 1/2 → 2/3 → 1/3 and round again."),
                                        m_cycling, sheet));
    sheet->addWidget(new ui::SheetRule(sheet));
    // From 20 to 200 in steps of 10, which gives 19 positions.
    slider(QStringLiteral("Larger / Smaller step"), QStringLiteral("How much each axis grows or shrinks per press."), 20,
           200, 10, "sizeStep", m_sizeStep, m_sizeStepValue, &Settings::sizeStep);
}

// Builds the startup, taskbar and tray switches. The startup row has two changing parts: its hint,
// written by showLoginNote(), and the approval line below it, switched by showApproval().
void GeneralPane::buildApp(CardList* cards)
{
    ui::Sheet* sheet = card(QStringLiteral("App"), "app", cards);
    m_launchAtLogin = hiddenLabelSwitch(QStringLiteral("Launch at login"), "launchAtLogin", sheet);
    connect(m_launchAtLogin, &QAbstractButton::clicked, this,
            [this](bool on) { writeSettings([&](Settings& s) { s.launchAtLogin = on; }); });
    auto* launch = new ui::SettingRow(
        QStringLiteral("Launch at login"),
        QStringLiteral("Starts Panefit when you log in, so the shortcuts work from the first window."), m_launchAtLogin,
        sheet);
    // The default hint holds no key markup, so it is a plain label; the shell's note (a platform
    // error text) replaces its text as plain text.
    m_launchHint = qobject_cast<ui::KitLabel*>(launch->hint());
    m_launchHint->setObjectName(ui::objectName(view, "launchAtLogin.hint"));
    sheet->addWidget(launch);

    // A widget of its own around the text, so that the whole line can be shown or hidden at once.
    m_approval = new QWidget(sheet);
    m_approval->setObjectName(ui::objectName(view, "approval"));
    auto* approvalLine = new QHBoxLayout(m_approval);
    approvalLine->setContentsMargins(0, 0, 0, 0);
    auto* approvalText = new ui::KitLabel(
        QStringLiteral("Your desktop is waiting for you to allow Panefit among its startup applications."),
        ui::TypeStep::caption, ui::Ink::accentType, m_approval);
    approvalText->setWordWrap(true);
    approvalLine->addWidget(approvalText, 1);
    sheet->addWidget(m_approval);

    sheet->addWidget(new ui::SheetRule(sheet));
    m_showInDock = hiddenLabelSwitch(QStringLiteral("Show in the taskbar and the window switcher"), "showInDock", sheet);
    connect(m_showInDock, &QAbstractButton::clicked, this,
            [this](bool on) { writeSettings([&](Settings& s) { s.showInDock = on; }); });
    sheet->addWidget(new ui::SettingRow(
        QStringLiteral("Show in the taskbar and the window switcher"),
        QStringLiteral("Off keeps Panefit in the system tray, out of the taskbar and the window switcher ([[⌥⇥]])."),
        m_showInDock, sheet));
    sheet->addWidget(new ui::SheetRule(sheet));
    m_showMenuBarIcon = hiddenLabelSwitch(QStringLiteral("Show icon in the system tray"), "showMenuBarIcon", sheet);
    connect(m_showMenuBarIcon, &QAbstractButton::clicked, this,
            [this](bool on) { writeSettings([&](Settings& s) { s.showMenuBarIcon = on; }); });
    sheet->addWidget(new ui::SettingRow(
        QStringLiteral("Show icon in the system tray"),
        QStringLiteral("Shortcuts keep working without it. Starting Panefit again brings this window back."),
        m_showMenuBarIcon, sheet));
}

// Asks anew for the things that can change outside the application. It runs when the pane is shown
// and on each tick, so it must stay cheap and must not write anything when nothing has changed.
void GeneralPane::refresh()
{
    AppModel& model = m_env.model;
    model.refreshTrust();
    model.refreshCompetitors();
    readLoginItem();
}

// Makes the launch setting follow the desktop's own startup entry, which the user may have changed
// elsewhere. The approval line is updated first, because it has to be right even when a note stops
// the rest.
void GeneralPane::readLoginItem()
{
    // Without a way to ask, the state counts as notFound, which changes no setting below.
    m_loginStatus = m_env.panes.loginItemState ? m_env.panes.loginItemState() : LoginItemState::notFound;
    showApproval();
    AppModel& model = m_env.model;
    // While the shell's note says its last change was refused, the entry on disk is not what the
    // user asked for: following it would silently undo the switch.
    if (model.loginItemNote())
        return;
    // Writes only on a difference. With the setting off and the entry enabled, the first pass
    // turns the setting on; the next one finds them equal and writes nothing, so polling does not
    // save again and again.
    const bool on = model.settings().launchAtLogin;
    switch (m_loginStatus) {
    case LoginItemState::enabled:
    // An entry awaiting approval counts as on: the user has asked for it and only the desktop's
    // consent is outstanding.
    case LoginItemState::requiresApproval:
        if (!on)
            writeSettings([](Settings& s) { s.launchAtLogin = true; });
        break;
    case LoginItemState::notRegistered:
        if (on)
            writeSettings([](Settings& s) { s.launchAtLogin = false; });
        break;
    // Says nothing about what the user wants, so the setting keeps its value.
    case LoginItemState::notFound:
        break;
    }
}

// Sets the icon, both texts and the button on every call, so the card can switch either way while
// it is on screen.
void GeneralPane::showPermission()
{
    const bool trusted = m_env.model.accessibilityTrusted();
    if (trusted) {
        m_permissionIcon->setSymbol("checkmark.seal.fill", &ui::Board::Palette::accentType);
        m_permissionTitle->setText(QStringLiteral("Control of other windows granted"));
        m_permissionDetail->setText(QStringLiteral("Every shortcut and layout is live."));
    } else {
        m_permissionIcon->setSymbol("exclamationmark.triangle.fill", ui::Board::orange());
        m_permissionTitle->setText(QStringLiteral("Panefit needs control of other windows to move them"));
        // The place is put into the middle of a sentence: "the desktop's settings" gives "Turn
        // Panefit on in the desktop's settings." An empty place falls back to a sentence that
        // names none.
        const QString place = viewText(m_env.panes.permissionPlace);
        m_permissionDetail->setText(
            (place.isEmpty() ? QStringLiteral("Allow Panefit to control other windows.")
                             : QStringLiteral("Turn Panefit on in ") + place + QLatin1Char('.')) +
            QStringLiteral(" This sheet notices by itself."));
    }
    m_permissionButton->setVisible(!trusted);
}

// Rebuilds the rows only when what they show would differ. For that it first reduces the model's
// list to pairs of a name and whether the keys are offered, and compares them with the pairs shown
// last.
void GeneralPane::showCompetitors()
{
    AppModel& model = m_env.model;
    std::vector<std::pair<std::string, bool>> wanted;
    for (const auto& [competitor, app] : model.competitors())
        wanted.emplace_back(std::string(competitor.name), offersRectangleKeys(competitor.name, model.settings().shortcuts));
    // Set before the early return, so the card is also hidden at the start, when both lists are
    // empty and therefore equal.
    m_competitorCard->setVisible(!wanted.empty());
    if (wanted == m_competitorRows)
        return; // the list is written every second; the rows stay unless it changed
    m_competitorRows = wanted;
    // A row's own button may be what changed the list: old rows go on the next turn.
    for (QWidget* w : m_competitorWidgets) {
        // deleteLater() leaves the widget alive until control is back in the event loop; without
        // hide() the old rows would stand beside the new ones until then.
        w->hide();
        w->deleteLater();
    }
    m_competitorWidgets.clear();
    bool first = true;
    for (const auto& [competitor, app] : model.competitors()) {
        // A rule goes before every row but the first, so three rows get two rules. Rules are kept
        // in the same list as the rows and leave with them.
        if (!first) {
            auto* rule = new ui::SheetRule(m_competitorCard);
            m_competitorCard->addWidget(rule);
            m_competitorWidgets.push_back(rule);
        }
        first = false;
        const std::string id(competitor.bundleID);
        const QString name = viewText(competitor.name);
        // The same test as in the pairs above. The two must stay alike, or a row could go out of
        // date without being rebuilt.
        const bool offer = offersRectangleKeys(competitor.name, model.settings().shortcuts);
        auto* row = new QWidget(m_competitorCard);
        row->setObjectName(ui::objectName(view, "competitor." + id));
        auto* title = new ui::KitLabel(name + QStringLiteral(" is running"), ui::TypeStep::bodyMedium, ui::Ink::fore, row);
        auto* detail = new ui::KitLabel(
            offer ? QStringLiteral("It answers the same kind of shortcuts, so two apps move one window. Panefit can use "
                                   "Rectangle's keys instead.")
                  : QStringLiteral("It answers the same kind of shortcuts, so two apps move one window and the last one "
                                   "wins."),
            ui::TypeStep::caption, ui::Ink::muted, row);
        detail->setObjectName(ui::objectName(view, "competitor." + id + ".detail"));
        auto* icon = new SymbolIcon("exclamationmark.triangle.fill", title3, 24, ui::Board::orange(), row);
        QHBoxLayout* line = iconRow(icon, title, detail, row);
        if (offer) {
            auto* use = new ui::BoardButton(QStringLiteral("Use Rectangle's Shortcuts"), ui::BoardButton::Kind::secondary, row);
            use->setObjectName(ui::objectName(view, "competitor." + id + ".useRectangle"));
            // The preset changes the settings, whose observer calls showCompetitors() and replaces
            // this very row. That is why its widgets are not deleted on the spot.
            connect(use, &QAbstractButton::clicked, this, [this] { m_env.model.applyPreset(ShortcutPreset::rectangle); });
            line->addWidget(use, 0, Qt::AlignVCenter);
        }
        auto* quit = new ui::BoardButton(QStringLiteral("Quit ") + name, ui::BoardButton::Kind::secondary, row);
        quit->setObjectName(ui::objectName(view, "competitor." + id + ".quit"));
        // A copy for the click handler, since `app` refers to an element of the model's list,
        // which may have been rewritten by the time of the click.
        const RunningApp running = app;
        connect(quit, &QAbstractButton::clicked, this, [this, running] { m_env.model.quit(running); });
        line->addWidget(quit, 0, Qt::AlignVCenter);
        m_competitorCard->addWidget(row);
        m_competitorWidgets.push_back(row);
    }
}

// Writes the model's settings into the controls, whether the change came from this pane or from
// elsewhere. The value labels take their text from the settings rather than from the sliders, so a
// value outside a slider's range is still written out.
void GeneralPane::showSettings()
{
    const Settings& s = m_env.model.settings();
    m_appearance->setSelected(appearanceIndex(s.appearance));
    m_gap->setValue(s.gap);
    m_gapValue->setText(pixelsText(s.gap));
    m_sizeStep->setValue(s.sizeStep);
    m_sizeStepValue->setText(pixelsText(s.sizeStep));
    // Leaves a switch alone when it already shows the right state, as it does after the user's own
    // click.
    auto show = [](ui::BoardSwitch* control, bool on) {
        if (control->isOn() != on)
            control->setOn(on);
    };
    show(m_cycling, s.cycling);
    show(m_launchAtLogin, s.launchAtLogin);
    show(m_showInDock, s.showInDock);
    show(m_showMenuBarIcon, s.showMenuBarIcon);
}

// While there is a note it takes the place of the usual hint; when the note is cleared, the hint
// returns. The text repeats the one given in buildApp(), so the two need to be changed together.
void GeneralPane::showLoginNote()
{
    const std::optional<std::string>& note = m_env.model.loginItemNote();
    m_launchHint->setText(note ? viewText(*note)
                               : QStringLiteral("Starts Panefit when you log in, so the shortcuts work from the first window."));
}

void GeneralPane::showApproval() { m_approval->setVisible(m_loginStatus == LoginItemState::requiresApproval); }

// Every change a control makes to the settings goes through here. It starts from a fresh copy of
// the model's settings and alters only what `change` touches, so the other fields keep their
// current values.
void GeneralPane::writeSettings(const std::function<void(Settings&)>& change)
{
    Settings s = m_env.model.settings();
    change(s);
    m_env.model.setSettings(std::move(s));
}

void GeneralPane::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A further show event while polling runs neither refreshes again nor starts a second chain of
    // ticks. The first refresh is made at once, so old values do not stand for a whole interval.
    if (!isPolling()) {
        refresh();
        startPolling();
    }
}

// A hidden pane does not poll. What changes in the meantime is picked up by the refresh on the
// next show.
void GeneralPane::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    stopPolling();
}

// Ends a running chain first, so there is never more than one. The new shared object stands for
// this chain: it exists while polling is on.
void GeneralPane::startPolling()
{
    stopPolling();
    m_polling = std::make_shared<ScheduledCall>();
    armPoll();
}

// Each tick is scheduled when the previous one ran, so a slow tick delays the next.
void GeneralPane::armPoll()
{
    // The callback holds the chain weakly, so a waiting tick does not keep it alive. Once
    // stopPolling() has dropped it, lock() fails and the tick returns before it touches the pane.
    std::weak_ptr<ScheduledCall> alive = m_polling;
    *m_polling = m_env.scheduler.schedule(pollInterval, [this, alive] {
        if (!alive.lock())
            return;
        // The next tick is armed before the refresh. If a refresh led to the pane being hidden,
        // stopPolling() would find that tick and cancel it; arming afterwards would write through
        // an empty m_polling.
        armPoll();
        refresh();
    });
}

// May be called at any time, also when nothing is running: the destructor, hideEvent() and
// startPolling() all rely on that.
void GeneralPane::stopPolling()
{
    if (m_polling) {
        m_polling->cancel();
        m_polling.reset();
    }
}

} // namespace panefit
