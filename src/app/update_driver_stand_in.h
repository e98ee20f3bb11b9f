#pragma once

// The update engine's user driver until the update window exists: it makes every decision the
// window's driver makes without a window. A background find is left to the menu row; checking
// automatically is agreed to; with a test feed and "PANEFIT_UPDATE_TEST_INSTALL=1" an offered
// update is installed 2 s after it was offered; errors are acknowledged. The diagnostics are the
// window's. What the person would be shown is kept, for the window and for tests.

#include "core/flight_recorder.h"
#include "platform/time/scheduler.h"
#include "updater/user_driver.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace panefit {

class UpdateDriverStandIn final : public UserDriver {
public:
    UpdateDriverStandIn(FlightRecorder& recorder, Scheduler& scheduler);
    ~UpdateDriverStandIn() override;

    // Starts a new check the person sees; set by the application delegate.
    std::function<void()> retry = [] {};

    // The offered version of the run under way; empty without one.
    const std::string& version() const { return m_version; }
    // The person's choice, as the window's Install button makes it.
    void chooseInstall();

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
    FlightRecorder& m_recorder;
    Scheduler& m_scheduler;
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
    std::function<void(UpdateChoice)> m_foundReply;
    std::function<void()> m_cancel;
    bool m_installChosen = false;
    bool m_personAsked = false;
    bool m_offered = false;
    std::string m_version;
};

} // namespace panefit
