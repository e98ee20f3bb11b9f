#pragma once

// What a person sees of an update run: the engine's calls become the update session's state, shown
// in one update window, and the window's buttons become the engine's answers. The replies,
// cancellation and acknowledgement the engine hands over are kept until the person acts; each is
// taken out of its slot before it is called, so none is called twice. Checks the engine runs in
// the background never open the window: what they find is left to the menu row, and their errors
// are acknowledged at once. One driver lives as long as the process. Main thread only.

#include "core/flight_recorder.h"
#include "model/update_session.h"
#include "platform/time/scheduler.h"
#include "updater/user_driver.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QWidget;

namespace panefit::ui {

class DesktopServices;
class UpdateWindow;

class UpdateDriver final : public UserDriver {
public:
    // `desktop` opens the notes page.
    UpdateDriver(FlightRecorder& recorder, Scheduler& scheduler, DesktopServices& desktop);
    ~UpdateDriver() override;

    // Starts a new check the person sees; set by the application delegate.
    std::function<void()> retry = [] {};

    UpdateSession& session() { return m_session; }
    // The window, once it was first shown; nothing before.
    QWidget* window() const;
    bool windowVisible() const;
    // The window's close button: never closes by itself, acts on the stage instead (Cancel, Later
    // or Close; nothing while installing).
    void closeRequested();

    // The developer preview of one stage ("checking", "downloading", "installing", "uptodate",
    // "failed"; any other word: an offer) of `version`, with the release notes of a local page when
    // given.
    void preview(const std::string& stage, const std::optional<std::string>& notesFile, const std::string& version);

    void showUpdatePermissionRequest(std::function<void(bool)> reply) override;
    void showUserInitiatedUpdateCheck(std::function<void()> cancellation) override;
    void showUpdateFound(const AppcastItem& item, UserUpdateState state, std::function<void(UpdateChoice)> reply) override;
    void showUpdateReleaseNotes(std::vector<ReleaseNotes::Section> sections) override;
    void showUpdateReleaseNotesFailedToDownload(const UpdateError& error) override;
    void showUpdateNotFound(const UpdateError& error, std::function<void()> acknowledgement) override;
    void showUpdaterError(const UpdateError& error, std::function<void()> acknowledgement) override;
    void showDownloadInitiated(std::function<void()> cancellation) override;
    void showDownloadDidReceiveExpectedContentLength(std::uint64_t length) override;
    void showDownloadDidReceiveData(std::uint64_t length) override;
    void showDownloadDidStartExtractingUpdate() override;
    void showExtractionReceivedProgress(double fraction) override;
    void showReadyToInstallAndRelaunch(std::function<void(UpdateChoice)> reply) override;
    void showInstallingUpdate(bool applicationTerminated) override;
    void showUpdateInstalledAndRelaunched(bool relaunched, std::function<void()> acknowledgement) override;
    void showUpdateInFocus() override;
    void dismissUpdateInstallation() override;

private:
    void show();
    void hide();
    void chooseInstall();
    // Cancel and Later: the engine's cancellation when a check, download or unpacking runs, an
    // offer answered with dismiss, and the choice to install forgotten.
    void putOff(bool cancelRun);
    void answer(UpdateChoice choice);
    void acknowledge();

    FlightRecorder& m_recorder;
    Scheduler& m_scheduler;
    DesktopServices& m_desktop;
    UpdateSession m_session;
    std::unique_ptr<UpdateWindow> m_window;
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
    std::function<void(UpdateChoice)> m_foundReply;
    std::function<void()> m_cancel;
    std::function<void()> m_acknowledge;
    bool m_installChosen = false;
    bool m_personAsked = false;
};

} // namespace panefit::ui
