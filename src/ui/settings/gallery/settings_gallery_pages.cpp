/*
 * Builds the settings window's gallery pages, each a recipe that makes a fresh host widget holding
 * a GalleryDesk and a SettingsWindow. Control runs in a fixed order: `prepare` fills the desk, the
 * window is made from it and put on its pane, `arrange` changes the model under the standing
 * window, and `settle` acts later on the window found below the host. The desk owns the model,
 * clock and recorder the window refers to, so it must outlive the window. Pages from the other
 * gallery sources are appended after the ones defined here.
 */
#include "ui/settings/gallery/settings_gallery_pages.h"

#include "core/shortcut_preset.h"

#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace panefit {

namespace {

// The window at its opening size on `pane`, after `arrange` has set the model up.
ui::GalleryPage windowPage(const QString& name, SettingsPane pane, std::function<void(AppModel&)> arrange,
                           std::function<void(SettingsWindow&)> settle = {})
{
    // Passes an empty `prepare`, so these pages start from the desk just as its constructor leaves
    // it.
    return settingsWindowPage(name, pane, {}, std::move(arrange), std::move(settle));
}

// The SizeUp preset with two differences: Left Half has another combination and Top Half has none.
// Erasing the key, rather than storing an empty combination, is what leaves the placement without
// a shortcut.
ShortcutMap customMap()
{
    ShortcutMap map = shortcutPreset::map(ShortcutPreset::sizeUp);
    map[Placement::leftHalf] = KeyCombo(123, KeyCombo::control | KeyCombo::command);
    map.erase(Placement::topHalf);
    return map;
}

// Changes a copy of the settings, so the map and its preset name reach the model together in one
// setSettings() call.
void useMap(AppModel& model, ShortcutMap map, const char* preset)
{
    Settings s = model.settings();
    s.shortcuts = std::move(map);
    s.preset = preset;
    model.setSettings(s);
}

} // namespace

// The order matters: the model is given the desktop's services and a reference to the recorder, so
// both stand before it. The folder is declared first in the class and is therefore destroyed last,
// after the model and recorder that were given its path.
GalleryDesk::GalleryDesk(QObject* parent) : QObject(parent)
{
    // A 33-px strip at the top is kept out of the visible frame: 982 - 33 = 949.
    desktop.addDisplay({.name = "Built-in Display", .frame = Rect{0, 0, 1512, 982}, .visibleFrame = Rect{0, 33, 1512, 949}});
    desktop.setTrusted(true);
    const std::filesystem::path dir = folder.path().toStdString();
    recorder = std::make_unique<FlightRecorder>(dir, time);
    model = std::make_unique<AppModel>(SettingsStore(dir, time, "UTC"), LayoutStore(dir, time, "UTC"),
                                       ActivityLog(dir, time),
                                       ModelEnvironment{desktop.services(), time, time, *recorder, "en_US"});
    panes.calendar = LocalCalendar{"en_US", "Europe/Berlin"};
    // Points into this desk, so the panes' clock is valid only as long as the desk lives.
    panes.clock = &time;
    // The same pictures at every run: a fixed folder instead of the temporary one.
    panes.dataFolder = "/home/ada/.local/share/Panefit";
    panes.homeFolder = "/home/ada";
}

// Deleting the window also takes it out of its parent's list of children, so the host does not
// delete it a second time.
GalleryDesk::~GalleryDesk()
{
    // The window goes first: it holds the model.
    delete window;
}

ui::GalleryPage settingsWindowPage(const QString& name, SettingsPane pane, std::function<void(GalleryDesk&)> prepare,
                                   std::function<void(AppModel&)> arrange, std::function<void(SettingsWindow&)> settle)
{
    ui::GalleryPage page;
    page.name = name;
    page.width = 1000;
    // The callbacks are captured by value because the page is built after this function has
    // returned. Each build makes a new desk, so no state passes from one picture to the next.
    page.build = [pane, prepare, arrange](ui::DesktopServices& desktop) {
        auto* host = new QWidget;
        auto* layout = new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
        // Made before the window on purpose: Qt deletes children in the order they were added, so
        // the host deletes the desk first and the desk then deletes the window. The other way
        // round, the desk would hold a pointer to a window already gone.
        auto* desk = new GalleryDesk(host);
        if (prepare)
            prepare(*desk);
        // The services belong to the caller. The empty deleter gives the window the shared pointer
        // it expects without ever deleting them.
        std::shared_ptr<ui::DesktopServices> services(&desktop, [](ui::DesktopServices*) {});
        desk->window = new SettingsWindow(SettingsEnvironment{*desk->model, desk->time, *desk->recorder, services, nullptr,
                                                              "0.1.0", {}, desk->panes},
                                          host);
        desk->window->setWindowTitle(QStringLiteral("Panefit Settings"));
        desk->window->setFixedSize(1000, 720);
        // The pane is chosen before `arrange` runs, so changes to the model reach a pane that is
        // already standing.
        desk->window->setPane(pane);
        if (arrange)
            arrange(*desk->model);
        layout->addWidget(desk->window);
        return host;
    };
    // Without a `settle` the page's own stays unset, rather than holding a wrapper around an empty
    // function, which would throw when called.
    if (settle)
        page.settle = [settle](QWidget* host) {
            if (auto* window = host->findChild<SettingsWindow*>())
                settle(*window);
        };
    return page;
}

std::vector<ui::GalleryPage> settingsGalleryPages()
{
    std::vector<ui::GalleryPage> pages;
    // The map goes in first; the refused rows and the recording row are then marked on top of it.
    pages.push_back(windowPage(QStringLiteral("settings-shortcuts-custom"), SettingsPane::shortcuts, [](AppModel& m) {
        useMap(m, customMap(), "Custom");
        m.setUnregistered({ShortcutOwner::placement(Placement::rightHalf), ShortcutOwner::placement(Placement::topLeft)});
        m.setRecording(Placement::bottomHalf);
    }));
    // Starts from the custom map, so the picture shows the preset replacing changes made by hand.
    pages.push_back(windowPage(QStringLiteral("settings-shortcuts-sizeup"), SettingsPane::shortcuts, [](AppModel& m) {
        useMap(m, customMap(), "Custom");
        m.applyPreset(ShortcutPreset::sizeUp);
    }));
    pages.push_back(windowPage(QStringLiteral("settings-shortcuts-rectangle"), SettingsPane::shortcuts, [](AppModel& m) {
        m.applyPreset(ShortcutPreset::rectangle);
        m.post(Notice{"save-failed", "Panefit could not save your settings. Your changes are kept until it can.", std::nullopt});
    }));
    // Looks up the combination Left Half holds and assigns it to Right Half, which raises the
    // steal prompt. at() throws when the placement has no shortcut, so the preset has to be
    // applied first.
    pages.push_back(windowPage(QStringLiteral("settings-steal"), SettingsPane::shortcuts, [](AppModel& m) {
        m.applyPreset(ShortcutPreset::rectangle);
        const KeyCombo held = m.settings().shortcuts.at(Placement::leftHalf);
        m.assign(held, ShortcutOwner::placement(Placement::rightHalf));
    }));
    // The guide is opened in `settle`, on the shown window, so there is nothing to arrange in the
    // model.
    pages.push_back(windowPage(
        QStringLiteral("settings-guide"), SettingsPane::shortcuts, [](AppModel&) {},
        [](SettingsWindow& window) { window.showHelp(); }));
    pages.push_back(windowPage(
        QStringLiteral("settings-guide-layouts"), SettingsPane::layouts, [](AppModel&) {},
        [](SettingsWindow& window) { window.showHelp(); }));
    // The pages are moved out of a temporary vector, which the loop keeps alive until it ends.
    for (ui::GalleryPage& page : paneGalleryPages())
        pages.push_back(std::move(page));
    for (ui::GalleryPage& page : longNameGalleryPages())
        pages.push_back(std::move(page));
    for (ui::GalleryPage& page : emojiGalleryPages())
        pages.push_back(std::move(page));
    return pages;
}

} // namespace panefit
