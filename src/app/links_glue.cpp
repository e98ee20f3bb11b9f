// Links and the command-line options joined to the delegate. The link handler and the options
// are built once the model exists; both drop their waiting work when the delegate goes away.

#include "app/app_delegate.h"

#include "ui/tray/status_icon.h"

#include "app/tray_icon.h"

#include <cstdio>

namespace panefit {

namespace {

// What the update window's preview offers when no --preview-update-available names a version
// (offering the running version would read as nonsense).
constexpr const char* previewOfferedVersion = "2.0";

} // namespace

void AppDelegate::openLinks(const std::vector<std::string>& links)
{
    if (!m_linkHandler) {
        m_linkHandler = std::make_unique<LinkHandler>(*m_model, m_env.recorder, m_env.scheduler, m_env.locale,
                                                      LinkHandler::Actions{
                                                          .perform = [this](Placement p) { perform(p); },
                                                          .openSettings = [this] { openSettings(); },
                                                      });
    }
    m_linkHandler->open(links);
}

void AppDelegate::applyCommandLineOptions()
{
    CommandLineOptions::Actions actions{
        .perform = [this](Placement p) { perform(p); },
        .captureLayout = [this] { captureLayout(); },
        .rebuildMenu = [this] { rebuildMenu(); },
        .previewUpdateAvailable =
            [this](const std::string& version) {
                m_updaterDelegate->previewAvailable(version);
                rebuildMenu();
            },
        .previewUpdateWindow =
            [this](const std::string& stage, const std::optional<std::string>& notes) {
                const UpdateAvailability& offered = m_model->updateStatus().availability;
                m_updateDriver->preview(stage, notes,
                                        offered.kind() == UpdateAvailability::Kind::available ? offered.version()
                                                                                               : previewOfferedVersion);
            },
        .renderStatusIcon = [](const std::string& folder) { statusIcon::render(QString::fromStdString(folder)); },
        .setTourStartPage = [this](int page) { setTourStartPage(page); },
        // As a click on the tray icon would; nothing when there is none.
        .popMenu =
            [this] {
                if (m_statusItem)
                    emit m_statusItem->activated();
            },
        .checkForUpdates =
            [this] {
                if (m_updater)
                    m_updater->checkForUpdates();
            },
        .testFeed = m_env.testFeedURL.has_value(),
        .unavailable =
            [](std::string_view option) {
                std::fprintf(stderr, "panefit: %.*s is not available in this build yet\n",
                             static_cast<int>(option.size()), option.data());
            },
    };
    m_commandLineOptions = std::make_unique<CommandLineOptions>(*m_model, m_env.scheduler, std::move(actions));
    m_commandLineOptions->apply(CommandLine(m_env.arguments));
}

} // namespace panefit
