#include "ui/layouts/gallery/layouts_gallery_pages.h"

#include "core/activity_log.h"
#include "core/flight_recorder.h"
#include "core/layout_store.h"
#include "core/settings_store.h"
#include "model/app_model.h"
#include "model/layout_editor_state.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/virtual_time.h"
#include "ui/layouts/app_icon_cache.h"
#include "ui/layouts/app_picker.h"
#include "ui/kit/board_field.h"
#include "ui/layouts/apply_report.h"
#include "ui/layouts/band_editor.h"
#include "ui/layouts/display_card.h"
#include "ui/layouts/display_picture.h"
#include "ui/layouts/layout_editor.h"
#include "ui/layouts/layouts_environment.h"
#include "ui/layouts/layouts_pane.h"
#include "ui/layouts/selected_pane_card.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <memory>

namespace panefit::ui {

namespace {

constexpr int paneHeight = 560;

// An application icon of the gallery's own, written as a file: a rounded square in `color` with
// the name's first letter, so that the pages show icons without an icon theme.
std::string writeIcon(const QString& folder, const QString& name, const QColor& color)
{
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRoundedRect(QRectF(4, 4, 56, 56), 13, 13);
    QFont font = painter.font();
    font.setPixelSize(34);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(4, 4, 56, 56), Qt::AlignCenter, name.left(1));
    painter.end();
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    image.save(path);
    return path.toStdString();
}

// A desk of its own for one page: a laptop panel, a text editor and a terminal that run and are
// installed with icons, and the editor's icon cache; the model's files live in a temporary folder.
struct GalleryDesk {
    QTemporaryDir folder;
    sim::VirtualTime time;
    sim::SimDesktop desktop{time};
    FlightRecorder recorder{folder.path().toStdString(), time};
    int lastID = 0;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<LayoutsEnvironment> env;
    std::unique_ptr<AppIconCache> icons;

    GalleryDesk()
    {
        desktop.installApplication({.bundleID = "org.gnome.TextEditor",
                                    .name = "Text Editor",
                                    .icon = writeIcon(folder.path(), QStringLiteral("TextEditor"), QColor(0x3B, 0x82, 0xC4))});
        desktop.installApplication({.bundleID = "org.gnome.Terminal",
                                    .name = "Terminal",
                                    .icon = writeIcon(folder.path(), QStringLiteral("Terminal"), QColor(0x4E, 0x9A, 0x5C))});
        const Rect laptop{0, 0, 1512, 982};
        desktop.addDisplay({.name = "Built-in Display",
                            .frame = laptop,
                            .visibleFrame = sim::insetFrame(laptop, 33),
                            .primary = true});
        desktop.addApplication({.bundleID = "org.gnome.TextEditor",
                                .name = "Text Editor",
                                .frontmost = true,
                                .windows = {sim::WindowSpec{.title = "Notes", .frame = {100, 100, 800, 600}}}});
        desktop.addApplication({.bundleID = "org.gnome.Terminal",
                                .name = "Terminal",
                                .windows = {sim::WindowSpec{.title = "Shell", .frame = {300, 200, 700, 500}}}});
        const std::filesystem::path dir = folder.path().toStdString();
        model = std::make_unique<AppModel>(SettingsStore(dir, time, "UTC"), LayoutStore(dir, time, "UTC", ids()),
                                           ActivityLog(dir, time),
                                           ModelEnvironment{desktop.services(), time, time, recorder, "en_US", ids()});
        env = std::make_unique<LayoutsEnvironment>(LayoutsEnvironment{*model, time, nullptr});
        icons = std::make_unique<AppIconCache>(*model);
    }

    UuidSource ids()
    {
        return [this] {
            std::array<std::uint8_t, 16> bytes{};
            bytes[15] = static_cast<std::uint8_t>(++lastID);
            return Uuid(bytes);
        };
    }

    WindowLayout add(const std::string& name, std::vector<DisplayKey> displays, std::vector<std::optional<AppRef>> apps)
    {
        WindowLayout layout = model->newLayout();
        layout.name = name;
        layout.displays = std::move(displays);
        layout.panes.clear();
        const double w = apps.empty() ? 1 : 1.0 / static_cast<double>(apps.size());
        for (std::size_t i = 0; i < apps.size(); ++i) {
            Pane pane = Pane::fresh(0, UnitRect{w * static_cast<double>(i), 0, w, 1}, ids());
            pane.app = apps[i];
            layout.panes.push_back(pane);
        }
        model->update(layout, std::nullopt);
        model->saveLayout(layout.id);
        return layout;
    }
};

const DisplayKey laptopKey{"Built-in Display", 1512, 982};
const AppRef textEditor{"org.gnome.TextEditor", "Text Editor"};
const AppRef terminal{"org.gnome.Terminal", "Terminal"};

// The page: the desk, then the pane over it, which goes first when the page does.
class DeskPage final : public QWidget {
public:
    explicit DeskPage(std::unique_ptr<GalleryDesk> desk) : m_desk(std::move(desk))
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_pane = new LayoutsPane(*m_desk->env, this);
        m_pane->setFixedHeight(paneHeight);
        layout->addWidget(m_pane);
    }
    ~DeskPage() override { delete m_pane; }

    GalleryDesk& desk() { return *m_desk; }
    LayoutsPane* pane() { return m_pane; }

private:
    std::unique_ptr<GalleryDesk> m_desk;
    LayoutsPane* m_pane;
};

QWidget* emptyPage(DesktopServices&) { return new DeskPage(std::make_unique<GalleryDesk>()); }

// Selected and edited "Work" (its header tinted), an edited row, a row made for other displays.
QWidget* listPage(DesktopServices&)
{
    auto desk = std::make_unique<GalleryDesk>();
    WindowLayout work = desk->add("Work", {laptopKey}, {textEditor, terminal});
    desk->add("Desk with a monitor and a long name", {DisplayKey{"DELL U2720Q", 1920, 1080}, laptopKey}, {textEditor});
    WindowLayout home = desk->add("Home", {laptopKey}, {std::nullopt});
    home.name = "Home office";
    desk->model->update(home, std::nullopt);
    work.applyOnConnect = true;
    desk->model->update(work, "Auto-Apply");
    desk->model->setPendingLayout(work.id);
    return new DeskPage(std::move(desk));
}

// Not edited, made for other displays, its shortcut refused, and the report of its last apply.
QWidget* editorPage(DesktopServices&)
{
    auto desk = std::make_unique<GalleryDesk>();
    WindowLayout desk2 = desk->add("Two screens", {laptopKey, DisplayKey{"DELL U2720Q", 1920, 1080}},
                                   {textEditor, AppRef{"org.example.Missing", "Missing"}});
    desk->model->setUnregistered({ShortcutOwner::layout(desk2.id)});
    auto done = std::make_shared<bool>(false);
    desk->model->startApply(desk2.id, false, [done] { *done = true; });
    desk->time.advanceUntil([done] { return *done; }, std::chrono::seconds(60));
    desk->model->setPendingLayout(desk2.id);
    return new DeskPage(std::move(desk));
}

// The report card alone, one line per status that shows one.
QWidget* reportPage(DesktopServices&)
{
    using Kind = PaneStatus::Kind;
    const auto result = [](std::optional<AppRef> app, PaneStatus status) {
        Pane pane;
        pane.app = std::move(app);
        return PaneResult{pane, std::move(status)};
    };
    const std::vector<PaneResult> results{
        result(AppRef{"org.gnome.Evolution", "Mail"}, PaneStatus::placed("Inbox", {0, 0, 1280, 800}, {})),
        result(textEditor, PaneStatus::placed("", {0, 0, 640.75, 982}, {})),
        result(terminal, PaneStatus::refused("could not set size")),
        result(std::nullopt, PaneStatus::of(Kind::empty)),
        result(AppRef{"org.gnome.Maps", "Maps"}, PaneStatus::of(Kind::displayMissing)),
        result(AppRef{"org.example.Missing", "Missing"}, PaneStatus::of(Kind::notInstalled)),
        result(AppRef{"org.gnome.Calculator", "Calculator"}, PaneStatus::of(Kind::notRunning)),
        result(AppRef{"org.gnome.Weather", "Weather"}, PaneStatus::of(Kind::launched)),
        result(AppRef{"org.gnome.Music", "Music"}, PaneStatus::of(Kind::noWindow)),
    };
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 24, 24, 24);
    auto* report = new ApplyReport(page);
    report->setResults(results);
    layout->addWidget(report);
    return page;
}

// Display cards alone: a laptop with a selected large tile that has a title rule, a medium and
// a small one with applications, empty tiles of each size, and a hovered handle; a wide monitor
// that is not connected with a selected empty tile; the inspector of the laptop's selected pane.
// Each picture and the picker are also drawn with the keyboard's focus (on the first tile).
class PanesPage final : public QWidget {
public:
    PanesPage() : m_desk(std::make_unique<GalleryDesk>())
    {
        WindowLayout l = m_desk->add("Panes", {laptopKey, DisplayKey{"DELL U3419W", 3440, 1440}}, {});
        const auto pane = [&](int display, UnitRect r, std::optional<AppRef> app, std::optional<std::string> title = {}) {
            Pane p = Pane::fresh(display, r, m_desk->ids());
            p.app = std::move(app);
            p.titleContains = std::move(title);
            l.panes.push_back(p);
            return p.id;
        };
        const Uuid selected = pane(0, {0, 0, 0.5, 1}, textEditor, "Notes");
        pane(0, {0.5, 0, 0.5, 0.5}, terminal);
        pane(0, {0.5, 0.5, 0.25, 0.5}, AppRef{"org.example.Missing", "Missing"});
        pane(0, {0.75, 0.5, 0.25, 0.5}, std::nullopt);
        pane(1, {0, 0, 0.6, 1}, std::nullopt);
        const Uuid emptySelected = pane(1, {0.6, 0, 0.4, 0.5}, std::nullopt);
        pane(1, {0.6, 0.5, 0.4, 0.5}, terminal);
        m_desk->model->update(l, std::nullopt);
        m_state = std::make_unique<LayoutEditorState>(*m_desk->model, l.id);

        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 24, 24, 24);
        layout->setSpacing(16);
        for (int d = 0; d < 2; ++d) {
            m_state->selectPane(d == 0 ? selected : emptySelected);
            auto* card = new DisplayCard(*m_state, *m_desk->icons, d, this);
            card->refresh(l, l.displays[static_cast<std::size_t>(d)], d == 0);
            card->picture()->setObjectName(QStringLiteral("layouts.picture%1.focus").arg(d));
            layout->addWidget(card);
            if (d == 0)
                card->picture()->hoverHandle(true, 0.5);
        }
        m_state->selectPane(selected);
        auto* inspector = new PaneInspector(*m_state, *m_desk->model, m_desk->time, *m_desk->icons, this);
        inspector->refresh(*m_state->inspectedPane(), m_state->canRemovePane());
        inspector->picker()->setObjectName(QStringLiteral("layouts.picker.focus"));
        layout->addWidget(inspector);
        layout->addStretch(1);
    }

private:
    std::unique_ptr<GalleryDesk> m_desk;
    std::unique_ptr<LayoutEditorState> m_state;
};

QWidget* panesPage(DesktopServices&) { return new PanesPage; }

// The band editor in both forms: a laptop whose panes form three columns of two rows (the strip
// and the grid controls), a monitor with one pane (one column and one row) and a second monitor
// whose panes overlap (the note and the typed fields, one of them filled in).
class BandsPage final : public QWidget {
public:
    BandsPage() : m_desk(std::make_unique<GalleryDesk>())
    {
        WindowLayout l = m_desk->add("Bands",
                                     {laptopKey, DisplayKey{"DELL U2720Q", 2560, 1440}, DisplayKey{"LG HDR", 1920, 1080}}, {});
        const auto pane = [&](int display, UnitRect r, std::optional<AppRef> app = {}) {
            Pane p = Pane::fresh(display, r, m_desk->ids());
            p.app = std::move(app);
            l.panes.push_back(p);
        };
        const double widths[] = {0.4, 0.35, 0.25};
        double x = 0;
        for (double w : widths) {
            pane(0, {x, 0, w, 0.6}, x == 0 ? std::optional(textEditor) : std::nullopt);
            pane(0, {x, 0.6, w, 0.4}, x == 0 ? std::optional(terminal) : std::nullopt);
            x += w;
        }
        pane(1, {0, 0, 1, 1}, terminal);
        pane(2, {0, 0, 0.6, 1});
        pane(2, {0.5, 0, 0.5, 1});
        m_desk->model->update(l, std::nullopt);
        m_state = std::make_unique<LayoutEditorState>(*m_desk->model, l.id);

        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 24, 24, 24);
        layout->setSpacing(16);
        for (int d = 0; d < 3; ++d) {
            auto* card = new DisplayCard(*m_state, *m_desk->icons, d, this);
            if (d == 2)
                card->bands()->typedField(true)->setText(QStringLiteral("50, 25, 25"));
            card->refresh(l, l.displays[static_cast<std::size_t>(d)], true);
            layout->addWidget(card);
        }
        layout->addStretch(1);
    }

private:
    std::unique_ptr<GalleryDesk> m_desk;
    std::unique_ptr<LayoutEditorState> m_state;
};

QWidget* bandsPage(DesktopServices&) { return new BandsPage; }

// The application picker open under its control, searched for "te", the second row highlighted;
// the popup is shown inside the page rather than as a window of its own.
class PickerPage final : public QWidget {
public:
    PickerPage() : m_desk(std::make_unique<GalleryDesk>())
    {
        for (const auto& [id, name] : {std::pair{"org.gnome.Calculator", "Calculator"}, {"org.gnome.Settings", "Settings"}})
            m_desk->desktop.installApplication({.bundleID = id, .name = name});
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 24, 24, 24);
        layout->setSpacing(4);
        auto* picker = new AppPicker(*m_desk->model, m_desk->time, *m_desk->icons, this);
        picker->setCurrent(textEditor);
        layout->addWidget(picker);
        picker->openPopup();
        picker->searchField()->setText(QStringLiteral("te"));
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(picker->searchField(), &down);
        QFrame* popup = picker->popup();
        popup->hide();
        popup->setParent(this, Qt::Widget);
        layout->addWidget(popup);
        popup->show();
        layout->addStretch(1);
    }

private:
    std::unique_ptr<GalleryDesk> m_desk;
};

QWidget* pickerPage(DesktopServices&) { return new PickerPage; }

} // namespace

std::vector<GalleryPage> layoutsGalleryPages()
{
    return {
        {QStringLiteral("layouts-empty"), emptyPage, 900},
        {QStringLiteral("layouts-list"), listPage, 900},
        {QStringLiteral("layouts-editor"), editorPage, 900},
        {QStringLiteral("layouts-report"), reportPage, 640},
        {QStringLiteral("layouts-panes"), panesPage, 640},
        {QStringLiteral("layouts-bands"), bandsPage, 640},
        {QStringLiteral("layouts-picker"), pickerPage, 420},
    };
}

} // namespace panefit::ui
