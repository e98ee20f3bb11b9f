#pragma once

// The settings window's pages of the gallery: the window on the Shortcuts pane (a custom map with
// one row recording and refused rows, the SizeUp and Rectangle presets), the steal prompt and the
// page guide, each over a model of its own in a temporary data folder on virtual time.

#include "model/app_model.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/virtual_time.h"
#include "ui/gallery/gallery_pages.h"
#include "ui/settings/settings_window.h"

#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

namespace panefit {

std::vector<ui::GalleryPage> settingsGalleryPages();

// A model of its own for one picture, alive as long as the picture's widget.
class GalleryDesk final : public QObject {
public:
    explicit GalleryDesk(QObject* parent);
    ~GalleryDesk() override;

    QTemporaryDir folder;
    sim::VirtualTime time;
    sim::SimDesktop desktop{time};
    std::unique_ptr<FlightRecorder> recorder;
    std::unique_ptr<AppModel> model;
    // What the panes read of the desktop; set before the window is made.
    PaneServices panes;
    SettingsWindow* window = nullptr;
};

// The window at its opening size on `pane`: `prepare` sets the desk up before the window is made,
// `arrange` the model after it stands on its pane, `settle` the window once it is shown.
ui::GalleryPage settingsWindowPage(const QString& name, SettingsPane pane, std::function<void(GalleryDesk&)> prepare,
                                   std::function<void(AppModel&)> arrange = {},
                                   std::function<void(SettingsWindow&)> settle = {});

// The General, Redoza Red and About panes in the states people meet.
std::vector<ui::GalleryPage> paneGalleryPages();

// Names of 5,000 characters in the activity, the layouts list and the steal prompt.
std::vector<ui::GalleryPage> longNameGalleryPages();
// Layouts and windows named with emoji.
std::vector<ui::GalleryPage> emojiGalleryPages();

} // namespace panefit
