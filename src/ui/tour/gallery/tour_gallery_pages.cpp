/*
 * Builds the gallery's pictures of the welcome tour, each over a simulated desk that lives inside
 * the picture. tourGalleryPages() gives pictureOf() a name, a position in the tour and a function
 * that arranges the desk; the build step makes the desk, arranges it and only then creates the
 * view on it. The view reads the other window managers when first shown, so they must be running
 * by then. A settle step changes the desk afterwards.
 */
#include "ui/tour/gallery/tour_gallery_pages.h"

#include "core/shortcut_preset.h"
#include "model/app_model.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/virtual_time.h"
#include "ui/tour/onboarding_view.h"

#include <QTemporaryDir>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace panefit {

namespace {

// A desk of its own for one picture, alive as long as the picture's widget.
class TourDesk final : public QObject {
public:
    TourDesk(std::shared_ptr<ui::DesktopServices> desktopServices, QObject* parent) : QObject(parent)
    {
        desktop.addDisplay({.name = "Built-in Display", .frame = Rect{0, 0, 1512, 982}, .visibleFrame = Rect{0, 33, 1512, 949}});
        desktop.setTrusted(true);
        const std::filesystem::path dir = folder.path().toStdString();
        recorder = std::make_unique<FlightRecorder>(dir, time);
        model = std::make_unique<AppModel>(SettingsStore(dir, time, "UTC"), LayoutStore(dir, time, "UTC"),
                                           ActivityLog(dir, time),
                                           ModelEnvironment{desktop.services(), time, time, *recorder, "en_US"});
        // The permission button's action does nothing here. prepareWindow stays empty:
        // OnboardingController calls it for its own windows, and no controller is used for a
        // picture.
        env = std::make_unique<TourEnvironment>(
            TourEnvironment{*model, time, std::move(desktopServices), [] {}, "Accessibility", {}});
    }
    ~TourDesk() override
    {
        // The view goes first: it holds the environment.
        delete view;
    }

    Pid run(const std::string& bundleID, const std::string& name)
    {
        return desktop.addApplication({.bundleID = bundleID, .name = name});
    }

    // Members are destroyed in reverse order: env before the model it refers to, the model before
    // the recorder, desktop and clock, and the folder last, after the objects given its path.
    QTemporaryDir folder;
    sim::VirtualTime time;
    sim::SimDesktop desktop{time};
    std::unique_ptr<FlightRecorder> recorder;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<TourEnvironment> env;
    OnboardingView* view = nullptr;
};

// Edits a copy and hands it over in one setSettings() call, so several edits reach the model
// together.
void writeSettings(AppModel& model, const std::function<void(Settings&)>& change)
{
    Settings s = model.settings();
    change(s);
    model.setSettings(s);
}

// The tour on `page` (a position in its list) after `arrange` has set the desk up; `settle` runs
// once the view is on screen.
ui::GalleryPage pictureOf(const QString& name, int page, std::function<void(TourDesk&)> arrange,
                         std::function<void(TourDesk&)> settle = {})
{
    ui::GalleryPage out;
    out.name = name;
    out.width = OnboardingView::width;
    // The desk joins the host before the view does, so the host's teardown reaches the desk first,
    // and ~TourDesk() deletes the view while its environment still exists. The shared pointer's
    // empty deleter leaves `desktop` with its owner.
    out.build = [page, arrange](ui::DesktopServices& desktop) {
        auto* host = new QWidget;
        auto* layout = new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
        std::shared_ptr<ui::DesktopServices> services(&desktop, [](ui::DesktopServices*) {});
        auto* desk = new TourDesk(services, host);
        desk->setObjectName(QStringLiteral("gallery.tourDesk"));
        arrange(*desk);
        desk->view = new OnboardingView(*desk->env, page, [](bool) {}, host);
        layout->addWidget(desk->view);
        return host;
    };
    if (settle)
        out.settle = [settle](QWidget* host) {
            // TourDesk has no Q_OBJECT, so findChild() cannot tell it from other QObjects by type:
            // the object name set in build is what picks it.
            if (auto* desk = host->findChild<TourDesk*>(QStringLiteral("gallery.tourDesk")))
                settle(*desk);
        };
    return out;
}

const std::string rectangleID = "com.knollsoft.Rectangle";
const std::string sizeUpID = "com.irradiatedsoftware.SizeUp";

} // namespace

// Position 2 is the shortcuts page on a desk with no other window manager, but the also-running
// page when one runs, which moves the shortcuts to 3.
std::vector<ui::GalleryPage> tourGalleryPages()
{
    std::vector<ui::GalleryPage> pages;
    pages.push_back(pictureOf(QStringLiteral("tour-welcome"), 0, [](TourDesk&) {}));
    pages.push_back(pictureOf(QStringLiteral("tour-permission-missing"), 1,
                             [](TourDesk& d) { d.desktop.setTrusted(false); }));
    pages.push_back(pictureOf(QStringLiteral("tour-permission-granted"), 1, [](TourDesk&) {}));
    pages.push_back(pictureOf(QStringLiteral("tour-also-running-rectangle"), 2,
                             [](TourDesk& d) { d.run(rectangleID, "Rectangle"); }));
    pages.push_back(pictureOf(QStringLiteral("tour-also-running-two"), 2, [](TourDesk& d) {
        d.run(sizeUpID, "SizeUp");
        d.run(rectangleID, "Rectangle");
    }));
    pages.push_back(pictureOf(
        QStringLiteral("tour-also-running-clear"), 2, [](TourDesk& d) { d.run(rectangleID, "Rectangle"); },
        [](TourDesk& d) {
            for (Pid pid : d.desktop.pidsOf(rectangleID))
                d.desktop.quitApplication(pid);
            // The page list was fixed while Rectangle ran, so the also-running page stays; one
            // poll interval of virtual time runs the refresh that finds it gone.
            d.time.advance(OnboardingView::pollInterval);
        }));
    pages.push_back(pictureOf(QStringLiteral("tour-shortcuts"), 2, [](TourDesk& d) {
        writeSettings(*d.model, [](Settings& s) {
            s.cycling = true;
            s.shortcuts.erase(Placement::center);
            s.shortcuts.erase(Placement::nextDisplay);
        });
    }));
    pages.push_back(pictureOf(QStringLiteral("tour-shortcuts-rectangle"), 3, [](TourDesk& d) {
        d.run(rectangleID, "Rectangle");
        // The preset goes first: writeSettings() then copies settings that already hold it, and
        // cycling = false has the last word.
        d.model->applyPreset(ShortcutPreset::rectangle);
        writeSettings(*d.model, [](Settings& s) { s.cycling = false; });
    }));
    // 9 is past the end of the list, so the view clamps it to the last page, the layouts.
    pages.push_back(pictureOf(QStringLiteral("tour-layouts"), 9, [](TourDesk&) {}));
    pages.push_back(pictureOf(QStringLiteral("tour-layouts-bracket-key"), 9, [](TourDesk& d) {
        // The "]" key would end "[[...]]" markup early; the caps come from the combination.
        writeSettings(*d.model, [](Settings& s) {
            s.shortcuts[Placement::snapBack] = KeyCombo(30, KeyCombo::control | KeyCombo::option);
            s.showMenuBarIcon = false;
        });
    }));
    pages.push_back(pictureOf(QStringLiteral("tour-layouts-plain"), 9, [](TourDesk& d) {
        writeSettings(*d.model, [](Settings& s) {
            s.shortcuts.erase(Placement::snapBack);
            s.showMenuBarIcon = false;
        });
    }));
    return pages;
}

} // namespace panefit
