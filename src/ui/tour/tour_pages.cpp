/*
 * Builds the widget for each page of the welcome tour from the state of the application model.
 * buildTourPage picks a builder, which makes a fresh widget, stacks its items in a column from
 * pageColumn and reads the model while it builds. A finished page therefore keeps showing that
 * moment, and has to be built again to show a later state. Click handlers reach back into the
 * model or the environment by reference, so both have to outlive the page. The object names set
 * here share one prefix, through which single widgets can be found.
 */
#include "ui/tour/tour_pages.h"

#include "core/shortcut_preset.h"
#include "ui/kit/board_button.h"
#include "ui/kit/key_caps.h"
#include "ui/kit/kit_label.h"
#include "ui/kit/linked_text.h"
#include "ui/kit/object_names.h"
#include "ui/kit/panefit_mark.h"
#include "ui/kit/placement_icon.h"
#include "ui/kit/scheme.h"
#include "ui/settings/rail_fonts.h"
#include "ui/settings/shortcuts/shortcut_row.h"
#include "ui/settings/view_text.h"
#include "ui/tour/tour_row.h"
#include "ui/tour/tour_symbol.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace panefit {

namespace {

constexpr std::string_view view = "tour";
// Shared by the permission and also-running pages through seal, so the symbol at their head has
// the same size in either state.
constexpr double bigSymbol = 56;

QString name(std::string_view key) { return ui::objectName(view, key); }

// A page: a column of items, `spacing` apart.
QVBoxLayout* pageColumn(QWidget* page, std::string_view key, int spacing)
{
    // The key becomes a std::string first, since a string_view cannot be appended with +.
    // "welcome" ends up as "tour.page.welcome".
    page->setObjectName(name(std::string("page.") + std::string(key)));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

// Wrapping text, its lines centred.
ui::KitLabel* centredText(const QString& text, ui::Ink ink, QWidget* parent, const QFont& font = ui::Board::body())
{
    auto* label = new ui::KitLabel(text, ui::TypeStep::body, ink, parent);
    // Replaces the font that came with the body step, which is how titles and captions can share
    // this helper.
    label->setFont(font);
    // The label takes the column's full width and wraps inside it; the alignment below then
    // centres each line, not the label.
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return label;
}

// Goes through centredText, so a title too long for the page wraps. The defaults serve the pages
// that pass no size; the welcome page passes 24 and the also-running headline 21.
ui::KitLabel* title(const QString& text, QWidget* parent, int size = 22, double tracking = 0.7)
{
    return centredText(text, ui::Ink::fore, parent, tourTitleFont(size, tracking));
}

// Two sentences in the secondary colour, 2 px apart, lines centred.
QWidget* sentences(const QString& first, const QString& second, QWidget* parent)
{
    // Two labels in a box of their own, so the second sentence starts on a new line however the
    // first one wraps, and the page's wider spacing does not come between them.
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(centredText(first, ui::Ink::muted, box));
    column->addWidget(centredText(second, ui::Ink::muted, box));
    return box;
}

// Wraps a colour in the function TourSymbol expects. The palette is ignored and the colour is
// copied, so the symbol keeps it through a switch of appearance.
TourSymbol::Colour fixedColour(QColor colour)
{
    return [colour](const ui::Board::Palette&) { return colour; };
}

// The symbol at the head of a page that has a good and a bad state: a green check mark, or the
// given symbol in its own colour. When `good` is true, `otherwise` and `otherColour` go unused.
// The empty frame argument is an invalid QSize, which makes TourSymbol fall back to a 56 x 56
// frame.
TourSymbol* seal(bool good, std::string_view otherwise, TourSymbol::Colour otherColour, QWidget* parent)
{
    auto* symbol = good ? new TourSymbol("checkmark.seal.fill", bigSymbol, fixedColour(ui::Board::green()), {}, parent)
                        : new TourSymbol(otherwise, bigSymbol, std::move(otherColour), {}, parent);
    // One name for both states, so a lookup does not depend on which symbol was chosen.
    symbol->setObjectName(name("symbol"));
    return symbol;
}

// Linked text whose words take the secondary colour, again after every switch of appearance.
class SecondaryLinkedText final : public ui::LinkedText {
public:
    SecondaryLinkedText(const QString& markdown, ui::DesktopServices& desktop, QWidget* parent)
        : ui::LinkedText(markdown, ui::Ink::fore, desktop, parent)
    {
        // Comes after the base constructor, which was given the foreground ink, so the muted ink
        // is the one that stays.
        ui::applyInk(this, ui::Ink::muted);
    }

protected:
    void changeEvent(QEvent* event) override
    {
        // The base class handles the event first; the ink applied below then has the last word
        // over colours the base may set.
        ui::LinkedText::changeEvent(event);
        // A new parent can bring another palette, so it counts like a palette change.
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange)
            ui::applyInk(this, ui::Ink::muted);
    }
};

// The combination set for a placement, copied out of the settings, or no value when the map has no
// entry. The shortcuts page hands that empty value on to its key caps; the layouts page chooses
// between two sentences by it.
std::optional<KeyCombo> shortcutOf(const AppModel& model, Placement placement)
{
    const auto& map = model.settings().shortcuts;
    const auto it = map.find(placement);
    return it == map.end() ? std::nullopt : std::optional<KeyCombo>(it->second);
}

// "Snap Back [caps] undoes the last move of any window": the caps come from the combination.
std::vector<ui::KeySentencePiece> snapBackSentence(const KeyCombo& combo)
{
    // Joined in reading order: the words before, the keys, the words after. The combination goes
    // in as a piece of its own, so it is not written out as markup and parsed back.
    std::vector<ui::KeySentencePiece> pieces = ui::parseKeySentence(QStringLiteral("Snap Back"));
    pieces.push_back(ui::KeySentencePiece::keysOf(combo));
    // The parsed list is a temporary that lives until the loop ends, so its pieces can be moved
    // out.
    for (ui::KeySentencePiece& piece : ui::parseKeySentence(QStringLiteral("undoes the last move of any window")))
        pieces.push_back(std::move(piece));
    return pieces;
}

} // namespace

QFont tourTitleFont(int pixelSize, double tracking)
{
    return ui::trackedFont(railFonts::condensedHeavy(pixelSize), tracking);
}

const std::vector<Placement>& tourShortcutPlacements()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. The shortcuts page names its widgets after the raw values, so a placement
    // listed twice would give two rows with the same names.
    static const std::vector<Placement> placements{
        Placement::leftHalf, Placement::rightHalf,   Placement::topHalf,  Placement::bottomHalf, Placement::topLeft,
        Placement::bottomRight, Placement::maximize, Placement::center, Placement::snapBack,   Placement::nextDisplay,
    };
    return placements;
}

QWidget* buildTourPage(TourPage page, TourEnvironment& env, QWidget* parent)
{
    // Without a default case the compiler can warn when a page is added to the enum but not here.
    switch (page) {
    case TourPage::welcome:
        return welcomePage(env, parent);
    case TourPage::accessibility:
        return permissionPage(env, parent);
    case TourPage::alsoRunning:
        return alsoRunningPage(env, parent);
    case TourPage::shortcuts:
        return shortcutsPage(env, parent);
    case TourPage::layouts:
        return layoutsPage(env, parent);
    }
    // Reached only by a value outside the enum, such as a bad cast; the caller still gets a page
    // and not null.
    return welcomePage(env, parent);
}

// The environment is unnamed because nothing on this page depends on it; the parameter keeps the
// signature in line with the other builders.
QWidget* welcomePage(TourEnvironment&, QWidget* parent)
{
    auto* page = new QWidget(parent);
    QVBoxLayout* column = pageColumn(page, "welcome", 14);
    column->addWidget(new ui::PanefitMark(84, true, page), 0, Qt::AlignHCenter);
    column->addWidget(title(QStringLiteral("WINDOWS WHERE YOU WANT THEM"), page, 24, 0.8));
    column->addWidget(sentences(QStringLiteral("Halves, quarters, thirds and sixths, and layouts that set up a whole desk."),
                                QStringLiteral("One shortcut each."), page));
    // The rows share a box that is centred as a whole, so their symbols line up at one left edge.
    // Centred one by one, rows of different widths would start at different places.
    auto* rows = new QWidget(page);
    auto* rowColumn = new QVBoxLayout(rows);
    // The 6 px on top add to the column's spacing of 14, leaving 20 px between the sentences and
    // the rows.
    rowColumn->setContentsMargins(0, 6, 0, 0);
    rowColumn->setSpacing(6);
    rowColumn->addWidget(new TourRow("network.slash", QStringLiteral("No telemetry, no analytics and no account"), rows));
    rowColumn->addWidget(
        new TourRow("internaldrive", QStringLiteral("Everything stays on this computer, in files you can read"), rows));
    column->addWidget(rows, 0, Qt::AlignHCenter);
    return page;
}

QWidget* permissionPage(TourEnvironment& env, QWidget* parent)
{
    // Read once, so the symbol and the lower half of the page cannot disagree within one build.
    const bool trusted = env.model.accessibilityTrusted();
    auto* page = new QWidget(parent);
    QVBoxLayout* column = pageColumn(page, "accessibility", 14);
    // The muted colour is looked up in the palette at each paint, unlike the fixed green of the
    // granted state, so it follows the scheme.
    column->addWidget(seal(trusted, "hand.raised.circle", [](const ui::Board::Palette& p) { return p.muted; }, page), 0,
                      Qt::AlignHCenter);
    column->addWidget(title(QStringLiteral("ONE PERMISSION: CONTROL OF OTHER WINDOWS"), page));
    column->addWidget(sentences(QStringLiteral("Moving another app's windows needs permission to control other windows."),
                                QStringLiteral("Panefit uses it for nothing else."), page));
    // The granted page ends here, without the button and the hint.
    if (trusted) {
        auto* granted = new ui::KickerText(QStringLiteral("GRANTED. YOU ARE SET."), ui::TypeStep::kicker,
                                           ui::tracking::kicker, ui::Ink::accentType, page);
        granted->setObjectName(name("permission.granted"));
        column->addWidget(granted, 0, Qt::AlignHCenter);
        return page;
    }
    auto* open = new ui::BoardButton(QStringLiteral("Open Permission Settings"), ui::BoardButton::Kind::primary, page);
    open->setObjectName(name("permission.open"));
    // With the page as context, the connection ends when the page is destroyed. The callback is
    // tested at the click and not while building, so it may be set later, and a click without one
    // does nothing.
    QObject::connect(open, &QAbstractButton::clicked, page, [&env] {
        if (env.openPermissionSettings)
            env.openPermissionSettings();
    });
    column->addWidget(open, 0, Qt::AlignHCenter);
    const QString place = viewText(env.permissionPlace);
    // The parentheses matter: without them the ending would be joined to the second choice only.
    // For a place "X" the hint reads "Turn Panefit on in X, then come back. This page notices by
    // itself." Nothing in this builder watches the permission; the last sentence relies on the
    // page being built again when it changes.
    const QString hint = (place.isEmpty() ? QStringLiteral("Allow Panefit to control other windows")
                                          : QStringLiteral("Turn Panefit on in ") + place) +
                         QStringLiteral(", then come back. This page notices by itself.");
    auto* hintLabel = centredText(hint, ui::Ink::muted, page, ui::Board::caption());
    hintLabel->setObjectName(name("permission.hint"));
    column->addWidget(hintLabel);
    return page;
}

QWidget* alsoRunningPage(TourEnvironment& env, QWidget* parent)
{
    AppModel& model = env.model;
    // Collected before anything is laid out, because the symbol, the headline, the note and the
    // offer of shortcuts all depend on these names.
    QStringList names;
    for (const auto& [competitor, app] : model.competitors())
        names << viewText(competitor.name);
    auto* page = new QWidget(parent);
    QVBoxLayout* column = pageColumn(page, "alsoRunning", 14);
    column->addWidget(seal(names.isEmpty(), "exclamationmark.triangle.fill", fixedColour(ui::Board::orange()), page), 0,
                      Qt::AlignHCenter);
    // A rebuild comes here once the last of the other window managers has quit. The headline has
    // the same object name as in the other state, so it is found either way.
    if (names.isEmpty()) {
        auto* clear = title(QStringLiteral("ALL CLEAR"), page);
        clear->setObjectName(name("alsoRunning.headline"));
        column->addWidget(clear);
        column->addWidget(centredText(QStringLiteral("No other window manager is running."), ui::Ink::muted, page));
        return page;
    }
    auto* headline = title(tourPage::alsoRunningHeadline(names), page, 21, 0.6);
    headline->setObjectName(name("alsoRunning.headline"));
    column->addWidget(headline);
    auto* note = centredText(tourPage::alsoRunningNote(names), ui::Ink::muted, page);
    note->setObjectName(name("alsoRunning.note"));
    column->addWidget(note);

    auto* buttons = new QWidget(page);
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // One button for each running app, in the order of the names above. The bundle identifier in
    // the object name tells several buttons apart.
    for (const auto& [competitor, app] : model.competitors()) {
        auto* quit = new ui::BoardButton(QStringLiteral("Quit ") + viewText(competitor.name),
                                         ui::BoardButton::Kind::primary, buttons);
        quit->setObjectName(name("alsoRunning.quit." + std::string(competitor.bundleID)));
        // A copy for the click handler, since the loop's reference may not outlast the loop while
        // the click can come much later.
        const RunningApp running = app;
        QObject::connect(quit, &QAbstractButton::clicked, buttons, [&model, running] { model.quit(running); });
        row->addWidget(quit, 0, Qt::AlignVCenter);
    }
    // Offered only while such an app runs and the shortcuts in use are not that preset already.
    // Once they match, the next build leaves the button out.
    if (tourPage::runningRectangle(names) &&
        shortcutPreset::matching(model.settings().shortcuts) != ShortcutPreset::rectangle) {
        auto* use = new ui::BoardButton(QStringLiteral("Use Rectangle's Shortcuts"), ui::BoardButton::Kind::secondary,
                                        buttons);
        use->setObjectName(name("alsoRunning.useRectangle"));
        QObject::connect(use, &QAbstractButton::clicked, buttons,
                         [&model] { model.applyPreset(ShortcutPreset::rectangle); });
        row->addWidget(use, 0, Qt::AlignVCenter);
    }
    column->addWidget(buttons, 0, Qt::AlignHCenter);
    return page;
}

QWidget* shortcutsPage(TourEnvironment& env, QWidget* parent)
{
    const AppModel& model = env.model;
    auto* page = new QWidget(parent);
    QVBoxLayout* column = pageColumn(page, "shortcuts", 12);
    column->addWidget(title(QStringLiteral("A KEY FOR EVERY PLACE"), page));
    QString markdown = QStringLiteral("Change any of them in [Settings → Shortcuts](panefit://settings/shortcuts).");
    // The hint about pressing again is true only while cycling is on, so it is added only then.
    if (model.settings().cycling)
        markdown += QStringLiteral(" Press a half or a third again for 1/2 → 2/3 → 1/3.");
    // The link opens through the desktop services, so env.desktop has to be set before this page
    // is built.
    auto* text = new SecondaryLinkedText(markdown, *env.desktop, page);
    text->setObjectName(name("shortcuts.text"));
    text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    column->addWidget(text);

    auto* grid = new QWidget(page);
    grid->setObjectName(name("shortcuts.grid"));
    auto* cells = new QGridLayout(grid);
    cells->setContentsMargins(0, 4, 0, 0);
    cells->setHorizontalSpacing(16);
    cells->setVerticalSpacing(7);
    int line = 0;
    for (Placement placement : tourShortcutPlacements()) {
        const std::string raw(placement::rawValue(placement));
        cells->addWidget(new ui::PlacementGlyph(placement, 18, grid), line, 0, Qt::AlignVCenter);
        cells->addWidget(new ui::KitLabel(viewText(placement::title(placement)), ui::TypeStep::body, ui::Ink::fore, grid),
                         line, 1, Qt::AlignVCenter);
        auto* size = new ui::KitLabel(ShortcutRow::sizeTextOf(placement), ui::TypeStep::monoSmall, ui::Ink::faint, grid);
        size->setObjectName(name("shortcuts.size." + raw));
        cells->addWidget(size, line, 2, Qt::AlignVCenter);
        // A placement without a combination gives an empty value here, for which "None" is the
        // text to show.
        auto* caps = new ui::KeyCaps(shortcutOf(model, placement), 13, QStringLiteral("None"), ui::KeyCaps::Ground::page,
                                     grid);
        caps->setObjectName(name("shortcuts.caps." + raw));
        cells->addWidget(caps, line, 3, Qt::AlignLeft | Qt::AlignVCenter);
        ++line;
        // A combination the desktop refused is marked as on the Shortcuts pane, under its title.
        if (model.unregistered().count(ShortcutOwner::placement(placement)) > 0) {
            auto* notWorking = ShortcutRow::notWorkingLine(grid);
            notWorking->setObjectName(name("shortcuts.notWorking." + raw));
            // Starts in the title column and spans the three columns up to the caps, leaving the
            // glyph's column empty. The increment moves past the extra line after it has been
            // used.
            cells->addWidget(notWorking, line++, 1, 1, 3, Qt::AlignLeft | Qt::AlignTop);
        }
    }
    column->addWidget(grid, 0, Qt::AlignHCenter);
    return page;
}

QWidget* layoutsPage(TourEnvironment& env, QWidget* parent)
{
    const AppModel& model = env.model;
    auto* page = new QWidget(parent);
    QVBoxLayout* column = pageColumn(page, "layouts", 12);
    column->addWidget(title(QStringLiteral("A WHOLE DESK, ONE SHORTCUT"), page));
    column->addSpacing(4);
    const std::optional<KeyCombo> snapBack = shortcutOf(model, Placement::snapBack);
    // The order here is the order on the page. Each row gets the page as parent at once, so the
    // page owns it before the layout does its part. The Snap Back row shows key caps when a
    // combination is set and plain words otherwise, and the last row names the place where the
    // menus are found with the current tray icon setting.
    std::vector<TourRow*> rows{
        new TourRow("rectangle.split.3x1",
                    QStringLiteral("Capture what is on screen now, or draw columns like 40 / 30 / 30 and pick an app "
                                   "for each"),
                    page),
        new TourRow("display.2",
                    QStringLiteral("Each layout remembers which displays it was made for: the laptop alone, or the "
                                   "laptop plus the big monitor"),
                    page),
        new TourRow("bolt", QStringLiteral("Give it a shortcut, or let it apply by itself when those displays connect"),
                    page),
        snapBack ? new TourRow("arrow.uturn.backward", snapBackSentence(*snapBack), page)
                 : new TourRow("arrow.uturn.backward", QStringLiteral("Snap Back undoes the last move of any window"), page),
        new TourRow("menubar.rectangle",
                    model.settings().showMenuBarIcon
                        ? QStringLiteral("Every placement and layout is also in the tray icon's menu")
                        : QStringLiteral("Every placement and layout is also in the Placements and Layouts menus"),
                    page),
    };
    int index = 0;
    for (TourRow* row : rows) {
        // Named by position, "layouts.row.0" to "layouts.row.4", so a row inserted in the middle
        // shifts the names of those after it.
        row->setObjectName(name("layouts.row." + std::to_string(index++)));
        column->addWidget(row);
    }
    return page;
}

} // namespace panefit
