/*
 * Builds the pages of a gallery that shows the interface kit's widgets in fixed states. Each page
 * function starts a PageBuilder, adds headings, rows and widgets to its column, and hands back the
 * finished root from done(). The table at the end pairs those functions with page names and, for
 * the fades page, with a step to run on the built widget. Many specimens carry an object name made
 * of "gallery", the page and a key, which is how that step finds its scroll areas. The pages share
 * no state, and only the notices page uses the desktop it is given.
 */
#include "ui/gallery/gallery_pages.h"

#include "ui/desktop_services.h"
#include "ui/kit/app_status.h"
#include "ui/kit/board_button.h"
#include "ui/kit/board_chip.h"
#include "ui/kit/board_field.h"
#include "ui/kit/board_segmented.h"
#include "ui/kit/board_slider.h"
#include "ui/kit/board_switch.h"
#include "ui/kit/build_stamp.h"
#include "ui/kit/drafting_grid.h"
#include "ui/kit/key_caps.h"
#include "ui/kit/key_sentence.h"
#include "ui/kit/kit_label.h"
#include "ui/kit/linked_text.h"
#include "ui/kit/menu_header.h"
#include "ui/kit/notice_strip.h"
#include "ui/kit/object_names.h"
#include "ui/kit/pane_head.h"
#include "ui/kit/panefit_mark.h"
#include "ui/kit/placement_icon.h"
#include "ui/kit/scheme.h"
#include "ui/kit/scroll_fade.h"
#include "ui/kit/setting_row.h"
#include "ui/kit/sheet.h"
#include "ui/kit/symbols.h"

#include <QFontInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace panefit::ui {

namespace {

// Page and key are joined by a dot first: "fades" and "area.middle" end up as
// "gallery.fades.area.middle", the text the step in galleryPages() searches for. Changing the
// pattern here breaks that search without an error.
QString name(const QString& page, const QString& key) { return objectName("gallery", (page + QLatin1Char('.') + key).toStdString()); }

// Returns the widget under its own type, so the call can wrap a new expression and the result
// still offers setOn(), setText() and the like.
template <typename W>
W* named(W* widget, const QString& page, const QString& key)
{
    widget->setObjectName(name(page, key));
    return widget;
}

// A page: a column of titled sections.
struct PageBuilder {
    QString page;
    // Must stay declared before column, which is constructed on it: members are initialised in
    // declaration order. Root has no parent, so whoever calls the page function receives it from
    // done() and owns it.
    QWidget* root = new QWidget;
    QVBoxLayout* column = new QVBoxLayout(root);

    // The body reads page and not pageName, because the argument has already been moved from by
    // then.
    explicit PageBuilder(QString pageName) : page(std::move(pageName))
    {
        root->setObjectName(name(page, QStringLiteral("page")));
        column->setContentsMargins(24, 20, 24, 24);
        column->setSpacing(10);
        column->addWidget(new KickerText(page, TypeStep::kicker, tracking::kicker, Ink::accentType, root));
    }

    void heading(const QString& text)
    {
        // Adds 6 px to the column's own spacing, so a heading stands closer to what follows it
        // than to what comes before.
        column->addSpacing(6);
        column->addWidget(new KitLabel(text, TypeStep::bodyMedium, Ink::fore, root));
    }

    // A row of specimens, each with its state written under it.
    QHBoxLayout* specimens(const std::vector<std::pair<QString, QWidget*>>& items, int spacing = 18)
    {
        // The row has no parent until addLayout() below hands it to the column. The widgets passed
        // in are placed but not reparented by this function itself, so callers create them as
        // children of root.
        auto* row = new QHBoxLayout;
        row->setSpacing(spacing);
        for (const auto& [caption, widget] : items) {
            auto* cell = new QVBoxLayout;
            cell->setSpacing(5);
            // The left alignment keeps a specimen at its own width. Without it a narrow widget
            // would be stretched to the width of the caption below it.
            cell->addWidget(widget, 0, Qt::AlignLeft | Qt::AlignVCenter);
            cell->addWidget(new KitLabel(caption, TypeStep::monoSmall, Ink::faint, root), 0, Qt::AlignLeft);
            row->addLayout(cell);
        }
        // Takes up the spare width, so the specimens stay together at the left.
        row->addStretch(1);
        column->addLayout(row);
        return row;
    }

    QWidget* done()
    {
        // Takes up the spare height below the last section. It has to be added last: anything
        // added to the column later would land beneath the gap.
        column->addStretch(1);
        return root;
    }
};

// A small field of one colour with two possible sources. With a member pointer the colour is
// looked up in the palette at each paint, so a change of scheme shows at the next repaint; with a
// null pointer the fixed colour is drawn. Only one of the two is meaningful for a given swatch,
// and the pointer wins.
class Swatch final : public QWidget {
public:
    Swatch(QColor Board::Palette::*token, QColor fixed, QWidget* parent) : QWidget(parent), m_token(token), m_fixed(fixed)
    {
        setFixedSize(40, 28);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QColor c = m_token ? paletteOf(this).*m_token : m_fixed;
        fillShape(painter, rect(), 0, c);
        // The outline keeps a swatch visible when its colour matches what lies behind it, as
        // "ground" may.
        strokeInside(painter, rect(), 0, paletteOf(this).edge);
    }

private:
    QColor Board::Palette::*m_token;
    QColor m_fixed;
};

QWidget* tokensPage(DesktopServices&)
{
    PageBuilder b(QStringLiteral("tokens"));
    b.heading(QStringLiteral("Palette"));
    // The table holds pointers to palette members and not colours, so it is the same for light and
    // dark and each swatch resolves its own value when it paints.
    const std::pair<const char*, QColor Board::Palette::*> tokens[] = {
        {"ground", &Board::Palette::ground},     {"sheet", &Board::Palette::sheet},
        {"raised", &Board::Palette::raised},     {"fore", &Board::Palette::fore},
        {"muted", &Board::Palette::muted},       {"faint", &Board::Palette::faint},
        {"accent", &Board::Palette::accent},     {"accentType", &Board::Palette::accentType},
        {"onAccent", &Board::Palette::onAccent}, {"hairline", &Board::Palette::hairline},
        {"grid", &Board::Palette::grid},         {"control", &Board::Palette::control},
        {"edge", &Board::Palette::edge},         {"error", &Board::Palette::error},
        {"attentionType", &Board::Palette::attentionType},
    };
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(8);
    int i = 0;
    for (const auto& [label, token] : tokens) {
        // Four entries to a row, each taking two columns, swatch then label: i = 5 goes to row 1,
        // columns 2 and 3. The 15 entries end at i = 14 in row 3, columns 4 and 5.
        grid->addWidget(named(new Swatch(token, {}, b.root), b.page, QStringLiteral("swatch.") + QLatin1String(label)),
                        i / 4, (i % 4) * 2);
        grid->addWidget(new KitLabel(QString::fromLatin1(label), TypeStep::mono, Ink::muted, b.root), i / 4, (i % 4) * 2 + 1);
        ++i;
    }
    b.column->addLayout(grid);
    b.heading(QStringLiteral("Fixed colours"));
    const std::pair<const char*, QColor> fixed[] = {
        {"ink", Board::ink()},       {"chalk", Board::chalk()},     {"chalk2", Board::chalk2()},
        {"accentHi", Board::accentHi()}, {"markTile", Board::markTile()}, {"orange", Board::orange()},
        {"green", Board::green()},
    };
    auto* fixedGrid = new QGridLayout;
    fixedGrid->setHorizontalSpacing(14);
    fixedGrid->setVerticalSpacing(8);
    // The second grid counts from zero again; carrying on from 15 would put its first swatch in
    // row 3, column 6.
    i = 0;
    for (const auto& [label, color] : fixed) {
        // The null member pointer selects the fixed colour, so these swatches look the same in
        // either scheme apart from their outline.
        fixedGrid->addWidget(new Swatch(nullptr, color, b.root), i / 4, (i % 4) * 2);
        fixedGrid->addWidget(new KitLabel(QString::fromLatin1(label), TypeStep::mono, Ink::muted, b.root), i / 4, (i % 4) * 2 + 1);
        ++i;
    }
    b.column->addLayout(fixedGrid);
    b.heading(QStringLiteral("Type steps (resolved family and pixel size)"));
    const std::pair<const char*, TypeStep> steps[] = {
        {"kicker", TypeStep::kicker}, {"numeral", TypeStep::numeral}, {"body", TypeStep::body},
        {"bodyMedium", TypeStep::bodyMedium}, {"caption", TypeStep::caption}, {"mono", TypeStep::mono},
        {"monoSmall", TypeStep::monoSmall}, {"title", TypeStep::title}, {"banner", TypeStep::banner},
    };
    for (const auto& [label, step] : steps) {
        // QFontInfo describes the font that was actually matched, not the one asked for, so a
        // family that is not installed shows up here as its substitute.
        const QFontInfo info(Board::font(step));
        auto* row = new QHBoxLayout;
        // The negative width pads the label on the right to 11 characters: "body" gets seven
        // spaces and "bodyMedium" one. In a monospaced font the family names then line up from row
        // to row.
        auto* meta = new KitLabel(QStringLiteral("%1  %2 %3px %4")
                                      .arg(QString::fromLatin1(label), -11)
                                      .arg(info.family())
                                      .arg(info.pixelSize())
                                      .arg(info.styleName()),
                                  TypeStep::monoSmall, Ink::faint, b.root);
        // One width for every description makes the sample texts start at the same place, whatever
        // the length of the family name.
        meta->setFixedWidth(300);
        row->addWidget(meta);
        row->addWidget(named(new KitLabel(QStringLiteral("Panefit places windows"), step, Ink::fore, b.root), b.page,
                             QStringLiteral("type.") + QLatin1String(label)));
        row->addStretch(1);
        b.column->addLayout(row);
    }
    return b.done();
}

QWidget* buttonsPage(DesktopServices&)
{
    PageBuilder b(QStringLiteral("buttons"));
    // The kind's name serves as the heading and as the first part of the object names, giving for
    // example "primary.rest" and "secondary.rest", so the two turns of the loop cannot produce the
    // same name.
    for (auto [kindName, kind] : {std::pair{QStringLiteral("primary"), BoardButton::Kind::primary},
                                  std::pair{QStringLiteral("secondary"), BoardButton::Kind::secondary}}) {
        b.heading(kindName);
        // Defined inside the loop so that it picks up the current kind. The title is the same for
        // every state, which leaves the state as the only difference within a row.
        auto make = [&](const QString& state) {
            return named(new BoardButton(QStringLiteral("Apply Layout"), kind, b.root), b.page, kindName + QLatin1Char('.') + state);
        };
        BoardButton* pressed = make(QStringLiteral("pressed"));
        pressed->setDown(true);
        BoardButton* disabled = make(QStringLiteral("disabled"));
        disabled->setEnabled(false);
        // Pressed and disabled were set by code above. The focus specimen is built exactly like
        // the one at rest and is told apart by its object name; nothing on this page gives it the
        // focus.
        b.specimens({{QStringLiteral("rest"), make(QStringLiteral("rest"))},
                     {QStringLiteral("pressed"), pressed},
                     {QStringLiteral("disabled"), disabled},
                     {QStringLiteral("focus"), make(QStringLiteral("focus"))}});
    }
    b.heading(QStringLiteral("A long title never wraps"));
    b.specimens({{QStringLiteral("secondary"), named(new BoardButton(QStringLiteral("Capture Current Windows"),
                                                                      BoardButton::Kind::secondary, b.root),
                                                      b.page, QStringLiteral("long"))}});
    b.heading(QStringLiteral("A version after the title keeps its case"));
    auto* install = named(new BoardButton(QStringLiteral("Install"), BoardButton::Kind::primary, b.root), b.page,
                          QStringLiteral("verbatimTail"));
    install->setVerbatimTail(QStringLiteral("v2.4"));
    b.specimens({{QStringLiteral("primary"), install}});
    return b.done();
}

QWidget* switchesPage(DesktopServices&)
{
    PageBuilder b(QStringLiteral("switches"));
    auto make = [&](const QString& key, bool on, bool enabled) {
        auto* s = named(new BoardSwitch(QStringLiteral("Launch at login"), b.root), b.page, key);
        s->setOn(on);
        s->setEnabled(enabled);
        return s;
    };
    // The first four cover both values with both enabled states. The fifth has the settings of
    // "on" and differs from it only in its name and caption.
    b.specimens({{QStringLiteral("off"), make(QStringLiteral("off"), false, true)},
                 {QStringLiteral("on"), make(QStringLiteral("on"), true, true)},
                 {QStringLiteral("off, disabled"), make(QStringLiteral("offDisabled"), false, false)},
                 {QStringLiteral("on, disabled"), make(QStringLiteral("onDisabled"), true, false)},
                 {QStringLiteral("focus"), make(QStringLiteral("focus"), true, true)}});
    b.heading(QStringLiteral("Chips"));
    // An empty lambda is still something to call, so those three chips have an action that does
    // nothing. The "state only" chip is given an empty argument instead, which is the case it is
    // there to show.
    b.specimens({{QStringLiteral("selected"), named(new BoardChip(QStringLiteral("SizeUp"), true, [] {}, b.root), b.page,
                                                    QStringLiteral("chip.selected"))},
                 {QStringLiteral("not selected"), named(new BoardChip(QStringLiteral("Rectangle"), false, [] {}, b.root),
                                                        b.page, QStringLiteral("chip.unselected"))},
                 {QStringLiteral("state only"), named(new BoardChip(QStringLiteral("Custom"), true, {}, b.root), b.page,
                                                      QStringLiteral("chip.stateOnly"))},
                 {QStringLiteral("focus"), named(new BoardChip(QStringLiteral("Rectangle"), false, [] {}, b.root), b.page,
                                                 QStringLiteral("chip.focus"))}});
    return b.done();
}

QWidget* fieldsPage(DesktopServices&)
{
    PageBuilder b(QStringLiteral("fields"));
    // The three fields of this row share prompt, type step, alignment and width, so only content
    // and state differ between them.
    auto* empty = named(new BoardField(QStringLiteral("Title contains"), TypeStep::body, Qt::AlignLeft, 220, b.root), b.page,
                        QStringLiteral("empty"));
    auto* filled = named(new BoardField(QStringLiteral("Title contains"), TypeStep::body, Qt::AlignLeft, 220, b.root), b.page,
                         QStringLiteral("filled"));
    filled->setText(QStringLiteral("Inbox — Mail"));
    auto* focus = named(new BoardField(QStringLiteral("Title contains"), TypeStep::body, Qt::AlignLeft, 220, b.root), b.page,
                        QStringLiteral("focus"));
    // A selection needs text to cover, so this field is filled before anything can focus it.
    focus->setText(QStringLiteral("Selected text"));
    b.specimens({{QStringLiteral("empty"), empty}, {QStringLiteral("filled"), filled}, {QStringLiteral("focus"), focus}});
    auto* mono = named(new BoardField(QStringLiteral("50"), TypeStep::mono, Qt::AlignCenter, 64, b.root), b.page,
                       QStringLiteral("mono"));
    mono->setText(QStringLiteral("33.3"));
    auto* disabled = named(new BoardField(QStringLiteral("Title contains"), TypeStep::body, Qt::AlignLeft, 220, b.root), b.page,
                           QStringLiteral("disabled"));
    disabled->setEnabled(false);
    b.specimens({{QStringLiteral("mono, centred"), mono}, {QStringLiteral("disabled"), disabled}});

    b.heading(QStringLiteral("Sliders"));
    // Makes a slider in a given state; the range is fixed at construction and the value set
    // afterwards. The width of 218 is only a starting point, which the narrow specimen below
    // replaces with its own.
    auto slider = [&](const QString& key, double lo, double hi, double step, double value) {
        auto* s = named(new BoardSlider(lo, hi, step, QStringLiteral("Gap"), b.root), b.page, key);
        s->setFixedWidth(218);
        s->setValue(value);
        return s;
    };
    b.specimens({{QStringLiteral("gap 0"), slider(QStringLiteral("slider.low"), 0, 40, 2, 0)},
                 {QStringLiteral("gap 20"), slider(QStringLiteral("slider.mid"), 0, 40, 2, 20)},
                 {QStringLiteral("gap 40"), slider(QStringLiteral("slider.high"), 0, 40, 2, 40)}});
    auto* disabledSlider = slider(QStringLiteral("slider.disabled"), 20, 200, 10, 110);
    disabledSlider->setEnabled(false);
    // Steps of 10 counted from 20 give 20, 30, 40, so 25 lies between two of them and shows how a
    // value off the steps is drawn. In the second slider both ends are 5: the span is zero, and a
    // position worked out as a share of it would divide by zero.
    b.specimens({{QStringLiteral("focus, step 25 of 20...200"), slider(QStringLiteral("slider.focus"), 20, 200, 10, 25)},
                 {QStringLiteral("empty range"), slider(QStringLiteral("slider.empty"), 5, 5, 1, 5)},
                 {QStringLiteral("disabled"), disabledSlider}});
    auto* narrow = slider(QStringLiteral("slider.narrow"), 0, 40, 2, 20);
    // Replaces the 218 px set by the lambda; the later fixed width wins.
    narrow->setFixedWidth(12);
    b.specimens({{QStringLiteral("12 px wide (travel 1 px)"), narrow}});

    b.heading(QStringLiteral("Segmented pickers"));
    const QStringList titles{QStringLiteral("Match System"), QStringLiteral("Light"), QStringLiteral("Dark")};
    // -1 stands for no selection. It needs words of its own in the caption and the name, which
    // otherwise would read "option -1 selected" and "segmented.-1"; the names run "segmented.0" to
    // "segmented.2", then "segmented.none".
    for (int selected : {0, 1, 2, -1})
        b.specimens({{selected < 0 ? QStringLiteral("no option selected") : QStringLiteral("option %1 selected").arg(selected),
                      named(new BoardSegmented(QStringLiteral("Appearance"), titles, selected, b.root), b.page,
                            QStringLiteral("segmented.%1").arg(selected < 0 ? QStringLiteral("none") : QString::number(selected)))}});
    return b.done();
}

QWidget* sheetsPage(DesktopServices&)
{
    PageBuilder b(QStringLiteral("sheets"));
    auto* head = named(new PaneHead(QStringLiteral("General"), true, b.root), b.page, QStringLiteral("head.saved"));
    b.column->addWidget(head);
    b.column->addWidget(named(new PaneHead(QStringLiteral("Shortcuts"), false, b.root), b.page, QStringLiteral("head.unsaved")));

    // Both optional texts are left out with nullopt and not with an empty string. The three sheets
    // on this page cover the cases of neither text, the second alone, and both.
    b.column->addWidget(named(new Sheet(QStringLiteral("Layouts"), std::nullopt, std::nullopt, 12, b.root), b.page,
                              QStringLiteral("sheet.kickerOnly")));
    b.column->addWidget(named(new Sheet(QStringLiteral("Windows that refused to move"), std::nullopt,
                                        QStringLiteral("LAST 30 DAYS · 1,204 ENTRIES"), 12, b.root),
                              b.page, QStringLiteral("sheet.longHead")));

    auto* sheet = named(new Sheet(QStringLiteral("Tiling"), QStringLiteral("How placed windows share the screen."),
                                  QStringLiteral("3 SETTINGS"), 12, b.root),
                        b.page, QStringLiteral("sheet.full"));
    // The row gets the sheet as its parent, while the switch inside is created without one and
    // handed to the row. The [[...]] marks in the caption are the same notation as in the key
    // sentences of the keycaps page.
    sheet->addWidget(named(new SettingRow(QStringLiteral("Cycle through sizes"),
                                          QStringLiteral("Press [[⌃⌥]] and an arrow again to step through halves, "
                                                         "thirds and two-thirds."),
                                          new BoardSwitch(QStringLiteral("Cycle through sizes")), sheet),
                           b.page, QStringLiteral("row.cycling")));
    // Rules are added by hand between rows, three for the four rows here. A row added to this
    // sheet needs its own rule in front of it.
    sheet->addWidget(new SheetRule(sheet));
    auto* gap = new BoardSlider(0, 40, 2, QStringLiteral("Window gap"));
    // The value lies on a step: 8 is four steps of 2 from the lower end.
    gap->setValue(8);
    sheet->addWidget(named(new StackedRow(QStringLiteral("Window gap"), QStringLiteral("Space left between windows, in pixels."),
                                          gap, sheet),
                           b.page, QStringLiteral("row.gap")));
    sheet->addWidget(new SheetRule(sheet));
    auto* launch = new BoardSwitch(QStringLiteral("Launch at login"));
    launch->setOn(true);
    // A title this long with no caption shows how the row shares its width between wrapped text
    // and the switch.
    sheet->addWidget(named(new SettingRow(QStringLiteral("Start Panefit when you log in, so your shortcuts always work "
                                                         "from the first minute of the session"),
                                          std::nullopt, launch, sheet),
                           b.page, QStringLiteral("row.launch")));
    sheet->addWidget(new SheetRule(sheet));
    sheet->addWidget(named(new SettingRow(QStringLiteral("Shortcut preset"), QStringLiteral("Replaces every shortcut."),
                                          new BoardButton(QStringLiteral("Apply"), BoardButton::Kind::primary), sheet),
                           b.page, QStringLiteral("row.preset")));
    b.column->addWidget(sheet);
    return b.done();
}

QWidget* noticesPage(DesktopServices& desktop)
{
    PageBuilder b(QStringLiteral("notices"));
    b.column->addWidget(named(new NoticeStrip(Notice{"save-failed", "Panefit could not save your settings.", std::nullopt},
                                              desktop, {}, b.root),
                              b.page, QStringLiteral("notice.save-failed")));
    // Unlike the notice above, this one carries a file path. The tags in its message are part of
    // the specimen: they show whether the strip prints them as plain characters or reads them as
    // markup.
    b.column->addWidget(named(
        new NoticeStrip(Notice{"unreadable-settings.json",
                               "settings.json could not be read, so Panefit started with its defaults. The damaged file "
                               "was kept as settings.json.unreadable-20250301-101500 next to it, <b>as written</b>.",
                               std::filesystem::path("/home/user/.local/share/Panefit/settings.json")},
                        desktop, {}, b.root),
        b.page, QStringLiteral("notice.unreadable")));
    b.heading(QStringLiteral("Links"));
    b.specimens({{QStringLiteral("in app"), named(new BoardLink(QStringLiteral("Replay the tour"), false, b.root), b.page,
                                                  QStringLiteral("link.inApp"))},
                 {QStringLiteral("external"), named(new BoardLink(QStringLiteral("Release notes"), true, b.root), b.page,
                                                    QStringLiteral("link.external"))}});
    b.heading(QStringLiteral("Linked text"));
    // The first text holds an own link and the second two web links in one paragraph. In the
    // third, the file link has proper link syntax, but followLink() returns false for its scheme;
    // the tags, the bare address and the asterisks show what happens to text that merely resembles
    // markup.
    const char* texts[] = {
        "Change any of them in [Settings → Shortcuts](panefit://settings/shortcuts).",
        "Read the [release notes](https://example.org/notes) or [the guide](https://example.org/guide) first.",
        "Not followed: [a file](file:///etc/passwd), <b>raw html</b>, https://bare.example.org and 2*3*4.",
    };
    int i = 0;
    for (const char* text : texts) {
        // The texts are decoded as UTF-8 because the first contains an arrow, which fromLatin1()
        // would turn into three wrong characters. The index advances inside the name, giving
        // "linked.0" to "linked.2".
        auto* linked = named(new LinkedText(QString::fromUtf8(text), Ink::accentType, desktop, b.root), b.page,
                             QStringLiteral("linked.%1").arg(i++));
        linked->setFont(Board::body());
        b.column->addWidget(linked);
    }
    b.heading(QStringLiteral("Status line"));
    // The fields are filled by position. "waiting" differs from "ready" in its first three fields
    // at once, so its line shows which condition wins when several hold; "competitor", "shortcut"
    // and "notice" each change a single field.
    StatusInputs waiting{false, {"Rectangle"}, 1, 0};
    StatusInputs competitor{true, {"Rectangle", "SizeUp"}, 0, 0};
    StatusInputs shortcut{true, {}, 1, 0};
    StatusInputs noticed{true, {}, 0, 1};
    StatusInputs ready{true, {}, 0, 0};
    const std::pair<const char*, StatusInputs> states[] = {
        {"waiting", waiting}, {"competitor", competitor}, {"shortcut", shortcut}, {"notice", noticed}, {"ready", ready}};
    auto* band = new QWidget(b.root);
    band->setObjectName(name(b.page, QStringLiteral("statusBand")));
    // A plain child widget paints no background of its own. It takes both this flag and the Window
    // colour set below to get the dark band behind the status lines.
    band->setAutoFillBackground(true);
    QPalette inkPalette = band->palette();
    // Ink is one of the fixed colours, so the band does not change between light and dark.
    inkPalette.setColor(QPalette::Window, Board::ink());
    band->setPalette(inkPalette);
    auto* bandColumn = new QVBoxLayout(band);
    bandColumn->setContentsMargins(14, 12, 14, 12);
    for (const auto& [key, inputs] : states) {
        auto* view = named(new StatusLineView(true, band), b.page, QStringLiteral("status.") + QLatin1String(key));
        view->setStatus(inputs);
        bandColumn->addWidget(view);
    }
    band->setFixedWidth(320);
    b.column->addWidget(band);
    return b.done();
}

QWidget* keyCapsPage(DesktopServices&)
{
    PageBuilder b(QStringLiteral("keycaps"));
    // The labels say what the key codes mean here: 123 is the left arrow, 40 is K, 49 the space
    // bar and 111 F12. They also write ctrl, alt and super for control, option and command. The
    // last entry has no combination at all, which is where the "None" text passed to KeyCaps below
    // comes in.
    const std::pair<const char*, std::optional<KeyCombo>> combos[] = {
        {"ctrl alt left", KeyCombo(123, KeyCombo::control | KeyCombo::option)},
        {"super K", KeyCombo(40, KeyCombo::command)},
        {"all four, space", KeyCombo(49, KeyCombo::control | KeyCombo::option | KeyCombo::shift | KeyCombo::command)},
        {"shift F12", KeyCombo(111, KeyCombo::shift)},
        {"none", std::nullopt},
    };
    for (auto ground : {KeyCaps::Ground::page, KeyCaps::Ground::ink}) {
        const bool ink = ground == KeyCaps::Ground::ink;
        b.heading(ink ? QStringLiteral("On ink") : QStringLiteral("On the page"));
        // On the page, the caps go straight into the root and its column. On ink, both variables
        // are switched to a filled child widget and its layout, so the code for the row below
        // serves either ground.
        QWidget* holder = b.root;
        QVBoxLayout* target = b.column;
        if (ink) {
            holder = new QWidget(b.root);
            holder->setAutoFillBackground(true);
            QPalette p = holder->palette();
            p.setColor(QPalette::Window, Board::ink());
            holder->setPalette(p);
            target = new QVBoxLayout(holder);
            target->setContentsMargins(12, 12, 12, 12);
            b.column->addWidget(holder);
        }
        auto* row = new QHBoxLayout;
        row->setSpacing(22);
        // Names take the ground as a prefix, so the two rows stay distinct, and hyphens in place
        // of spaces: "ctrl alt left" becomes "page.ctrl-alt-left". Other characters stay, so the
        // comma remains in "all-four,-space".
        for (const auto& [label, combo] : combos)
            row->addWidget(named(new KeyCaps(combo, 12, QStringLiteral("None"), ground, holder), b.page,
                                 (ink ? QStringLiteral("ink.") : QStringLiteral("page.")) + QString::fromLatin1(label).replace(' ', '-')));
        row->addStretch(1);
        target->addLayout(row);
    }
    b.heading(QStringLiteral("Every key glyph"));
    auto* glyphs = new QHBoxLayout;
    glyphs->setSpacing(6);
    // The glyphs come from keyGlyphs() and not from a list kept here, so one added there appears
    // on this page by itself.
    for (const QString& glyph : keyGlyphs())
        glyphs->addWidget(KeyCaps::fromGlyphs(glyph, 12, b.root));
    glyphs->addStretch(1);
    b.column->addLayout(glyphs);
    b.heading(QStringLiteral("Sizes 10, 12, 16"));
    auto* sizes = new QHBoxLayout;
    // The 0 is a key code like those in the table above, not a sign for no key; that case is
    // written nullopt. The combination stays the same, so only the size differs.
    for (double size : {10.0, 12.0, 16.0})
        sizes->addWidget(new KeyCaps(KeyCombo(0, KeyCombo::control | KeyCombo::option), size, QStringLiteral("None"),
                                     KeyCaps::Ground::page, b.root));
    sizes->addStretch(1);
    b.column->addLayout(sizes);

    b.heading(QStringLiteral("Key sentences, wrapping in 300 px"));
    // The third sentence puts plain text directly against a span. The last two are edge cases of
    // the parser: an opening [[ with no ]] after it, and a span that begins exactly where another
    // ends.
    const char* sentences[] = {
        "Press the new keys. [[⌫]] clears the row, [[⎋]] cancels.",
        "Off keeps Panefit out of the taskbar and the window switcher ([[⌥⇥]]).",
        "Hold [[⌘]]-click, or press [[⌃⌥←]] and [[⌃⌥→]] to move between halves.",
        "Unclosed spans stay words: Hold [[⌥ and drag.",
        "Adjacent spans: [[⌘]][[⇧]] keep the second as text.",
    };
    int i = 0;
    for (const char* text : sentences) {
        auto* sentence = named(new KeySentence(parseKeySentence(QString::fromUtf8(text)), 10, 3, Ink::muted, b.root), b.page,
                               QStringLiteral("sentence.%1").arg(i++));
        sentence->setFont(Board::caption());
        // The fixed width is what forces the wrapping; otherwise a sentence could spread over the
        // whole column and stay on one line.
        sentence->setFixedWidth(300);
        b.column->addWidget(sentence);
    }
    return b.done();
}

// Shows an image's shape in the palette's foreground colour. The untinted image is kept and
// coloured at each paint, so the same tile suits light and dark and follows a change at its next
// repaint.
class IconTile final : public QWidget {
public:
    IconTile(QImage alpha, QWidget* parent) : QWidget(parent), m_alpha(std::move(alpha))
    {
        // The size in pixels is divided by the image's device pixel ratio: 80 pixels at a ratio of
        // 4 make a tile of 20. A null image counts as 16 by 16, and smaller results are raised to
        // that, so a tile never shrinks to nothing.
        const QSizeF logical = m_alpha.isNull() ? QSizeF(16, 16) : QSizeF(m_alpha.size()) / m_alpha.devicePixelRatio();
        setFixedSize(logical.toSize().expandedTo(QSize(16, 16)));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawImage(QPointF(0, 0), tinted(m_alpha, paletteOf(this).fore));
    }

private:
    QImage m_alpha;
};

QWidget* iconsPage(DesktopServices&)
{
    PageBuilder b(QStringLiteral("icons"));
    for (double size : {16.0, 24.0}) {
        b.heading(QStringLiteral("Placements at %1 px").arg(size));
        auto* grid = new QGridLayout;
        grid->setHorizontalSpacing(10);
        grid->setVerticalSpacing(4);
        int i = 0;
        for (Placement p : placement::allCases()) {
            auto* tile = new IconTile(placementIcon(p, size, 4), b.root);
            // The raw value is passed as data and size, so it need not end in a null character.
            // The size is a double but prints without decimals, so names end in ".16" or ".24" and
            // the two grids do not clash.
            tile->setObjectName(name(b.page, QStringLiteral("placement.%1.%2")
                                                 .arg(QString::fromUtf8(placement::rawValue(p).data(),
                                                                        static_cast<qsizetype>(placement::rawValue(p).size())))
                                                 .arg(size)));
            // Fourteen tiles to a row, placed in even grid rows only: i = 13 closes row 0, and i =
            // 15 lands in row 2, column 1.
            grid->addWidget(tile, (i / 14) * 2, i % 14, Qt::AlignCenter);
            ++i;
        }
        b.column->addLayout(grid);
    }
    b.heading(QStringLiteral("Placement groups"));
    auto* groups = new QHBoxLayout;
    groups->setSpacing(14);
    for (PlacementGroup g : placementGroup::allCases())
        groups->addWidget(new IconTile(groupIcon(g, 4), b.root));
    groups->addStretch(1);
    b.column->addLayout(groups);
    b.heading(QStringLiteral("Every symbol at 20 px"));
    auto* symbols = new QGridLayout;
    symbols->setHorizontalSpacing(12);
    symbols->setVerticalSpacing(10);
    int i = 0;
    for (const QString& symbol : symbolNames()) {
        auto* tile = new IconTile(symbolImage(symbol.toStdString(), 20, 4), b.root);
        tile->setObjectName(name(b.page, QStringLiteral("symbol.") + symbol));
        // The grid has no captions, so the tool tip is where the symbol's name can be read.
        tile->setToolTip(symbol);
        // Seventeen to a row: i = 20 goes to row 1, column 3.
        symbols->addWidget(tile, i / 17, i % 17, Qt::AlignCenter);
        ++i;
    }
    b.column->addLayout(symbols);
    b.heading(QStringLiteral("Glyphs in rows"));
    auto* glyphs = new QHBoxLayout;
    for (Placement p : {Placement::leftHalf, Placement::topRight, Placement::center, Placement::maximize})
        glyphs->addWidget(new PlacementGlyph(p, 18, b.root));
    glyphs->addStretch(1);
    b.column->addLayout(glyphs);
    return b.done();
}

// Builds four scroll areas that differ only in name, caption and number of rows, all resting at
// the top. "middle" and "bottom" are scrolled later by the step in galleryPages(), since a scroll
// bar has no useful range until its area has been laid out.
QWidget* fadesPage(DesktopServices&)
{
    PageBuilder b(QStringLiteral("fades"));
    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    for (const char* where : {"top", "middle", "bottom", "short"}) {
        auto* area = new QScrollArea(b.root);
        area->setObjectName(name(b.page, QStringLiteral("area.") + QLatin1String(where)));
        area->setFrameShape(QFrame::NoFrame);
        // The content follows the width of the viewport, which goes with the hidden horizontal
        // bar: there is nothing to reach sideways.
        area->setWidgetResizable(true);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        // Wrapping in a string_view compares the characters; comparing two char pointers would
        // compare addresses. Three rows fit into the 260 px given below and leave nothing to
        // scroll, while 24 overflow it.
        const int rows = std::string_view(where) == "short" ? 3 : 24;
        for (int r = 0; r < rows; ++r) {
            auto* label = new KitLabel(QStringLiteral("Row %1 of the scrolled content").arg(r + 1), TypeStep::body, Ink::fore, content);
            column->addWidget(label);
        }
        column->addStretch(1);
        // The layout is already in place, as QScrollArea expects of a widget handed to it. From
        // here on the area owns the content, which was created without a parent.
        area->setWidget(content);
        area->setFixedSize(200, 260);
        // The pointer is not kept here; the fade works on the area it is given. Its colours are
        // passed as palette members, like those of the swatches, and not as values fixed when the
        // page is built.
        new ScrollFade(area, &Board::Palette::ground, 84, &Board::Palette::muted);
        auto* cell = new QVBoxLayout;
        cell->addWidget(area);
        cell->addWidget(new KitLabel(QString::fromLatin1(where), TypeStep::monoSmall, Ink::faint, b.root));
        row->addLayout(cell);
    }
    row->addStretch(1);
    b.column->addLayout(row);
    return b.done();
}

QWidget* ornamentsPage(DesktopServices&)
{
    PageBuilder b(QStringLiteral("ornaments"));
    b.heading(QStringLiteral("Menu header at 276 px and 420 px"));
    // The same header is built twice with nothing but the fixed width changed, so any difference
    // between the two comes from its own layout.
    auto* narrow = named(new MenuHeader(b.root), b.page, QStringLiteral("header.narrow"));
    narrow->setFixedWidth(276);
    b.column->addWidget(narrow);
    auto* wide = named(new MenuHeader(b.root), b.page, QStringLiteral("header.wide"));
    wide->setFixedWidth(420);
    b.column->addWidget(wide);
    b.heading(QStringLiteral("Marks: 64, 32, 18 without field"));
    b.specimens({{QStringLiteral("64"), new PanefitMark(64, true, b.root)},
                 {QStringLiteral("32"), new PanefitMark(32, true, b.root)},
                 {QStringLiteral("18, no field"), new PanefitMark(18, false, b.root)}});
    b.heading(QStringLiteral("Build stamp"));
    // The text depends on buildSha(), so this label, unlike the fixed texts around it, can differ
    // from one build to the next.
    b.column->addWidget(named(new KitLabel(QStringLiteral("Built from ") + QString::fromStdString(buildSha()), TypeStep::mono,
                                           Ink::muted, b.root),
                              b.page, QStringLiteral("buildStamp")));
    b.heading(QStringLiteral("Drafting grid, step 28"));
    auto* grid = named(new DraftingGrid(28, b.root), b.page, QStringLiteral("grid"));
    // At a step of 28 this area holds ten whole steps across (280 of 300) and four down (112 of
    // 120), with a part of a step left over each way.
    grid->setFixedSize(300, 120);
    b.column->addWidget(grid);
    return b.done();
}

} // namespace

// Returns functions and not widgets, so no page is built until a caller runs one. The name in each
// entry has to match the one its function gives to PageBuilder, because object names are formed
// from the latter. Entries that stop after the function leave the remaining members of GalleryPage
// at their defaults.
std::vector<GalleryPage> galleryPages()
{
    return {
        {QStringLiteral("tokens"), tokensPage},
        {QStringLiteral("buttons"), buttonsPage},
        {QStringLiteral("switches"), switchesPage},
        {QStringLiteral("fields"), fieldsPage},
        {QStringLiteral("sheets"), sheetsPage, 640},
        {QStringLiteral("notices"), noticesPage, 760},
        {QStringLiteral("keycaps"), keyCapsPage, 760},
        {QStringLiteral("icons"), iconsPage, 760},
        {QStringLiteral("fades"), fadesPage, 920,
         [](QWidget* page) {
             // The maximum is read when this step runs, so the page must have its final size and
             // layout by then: a maximum of 300 gives 150, but before layout it may still be 0 and
             // the area would stay at the top. If no area has this name, findChild() returns null
             // and the scrolling is skipped.
             if (auto* area = page->findChild<QScrollArea*>(QStringLiteral("gallery.fades.area.middle")))
                 area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum() / 2);
             // "top" and "short" need no step, as a scroll bar starts at its minimum.
             if (auto* area = page->findChild<QScrollArea*>(QStringLiteral("gallery.fades.area.bottom")))
                 area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
         }},
        {QStringLiteral("ornaments"), ornamentsPage, 640},
    };
}

} // namespace panefit::ui
