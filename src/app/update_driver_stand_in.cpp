/*
 * Answers the update engine's callbacks without a window, either at once or by holding the
 * engine's reply until chooseInstall is called. A find the person asked for is parked in
 * m_foundReply and marked as offered; choosing to install sends the reply and is remembered for
 * the later ready-to-install question. Endings and errors clear the held callbacks, so a finished
 * run leaves nothing to answer.
 */
#include "app/update_driver_stand_in.h"

#include "updater/updater_delegate.h"

namespace panefit {

UpdateDriverStandIn::UpdateDriverStandIn(FlightRecorder& recorder, Scheduler& scheduler)
    : m_recorder(recorder), m_scheduler(scheduler)
{
}

UpdateDriverStandIn::~UpdateDriverStandIn() = default;

// The reply is moved out before it is called, so it is sent at most once, even if the engine calls
// back into this object meanwhile. Without a held reply only the flags change.
void UpdateDriverStandIn::chooseInstall()
{
    m_installChosen = true;
    m_offered = false;
    if (auto reply = std::exchange(m_foundReply, {}))
        reply(UpdateChoice::install);
}

void UpdateDriverStandIn::showUpdatePermissionRequest(std::function<void(bool)> reply) { reply(true); }

void UpdateDriverStandIn::showUserInitiatedUpdateCheck(std::function<void()> cancellation)
{
    // A new check forgets the last choice, so an earlier install does not approve the next update.
    m_installChosen = false;
    m_personAsked = true;
    m_cancel = std::move(cancellation);
}

void UpdateDriverStandIn::showUpdateFound(const AppcastItem& item, UserUpdateState state,
                                          std::function<void(UpdateChoice)> reply)
{
    m_cancel = {};
    // The engine gets its answer at once and nothing is stored, so a background find never becomes
    // an offer.
    if (!state.userInitiated) {
        m_recorder.record("update-found-quietly", item.displayVersionString + ": left to the menu row");
        reply(UpdateChoice::dismiss);
        return;
    }
    m_personAsked = true;
    m_version = item.displayVersionString;
    m_foundReply = std::move(reply);
    // Any stage but 0 is accepted immediately through the reply just stored.
    if (state.stage != 0) {
        chooseInstall();
        return;
    }
    m_offered = true;
    if (UpdaterDelegate::testInstallsItself()) {
        m_recorder.record("update-test", "pressing Install and Relaunch for the harness");
        std::weak_ptr<int> alive = m_lifetime;
        m_scheduler.schedule(std::chrono::seconds(2), [this, alive] {
            // Two seconds later the object may be gone or the offer already answered or withdrawn;
            // the token and m_offered cover these cases.
            if (alive.lock() && m_offered)
                chooseInstall();
        });
    }
}

void UpdateDriverStandIn::showUpdateReleaseNotes(std::vector<ReleaseNotes::Section>) {}

void UpdateDriverStandIn::showUpdateReleaseNotesFailedToDownload(const UpdateError& error)
{
    m_recorder.record("update-notes-failed", std::to_string(error.code));
}

void UpdateDriverStandIn::showUpdateNotFound(const UpdateError&, std::function<void()> acknowledgement)
{
    m_cancel = {};
    m_personAsked = false;
    acknowledgement();
}

void UpdateDriverStandIn::showUpdaterError(const UpdateError& error, std::function<void()> acknowledgement)
{
    m_cancel = {};
    // The held reply is dropped without being called; the engine is answered through the
    // acknowledgement instead.
    m_foundReply = {};
    m_offered = false;
    m_recorder.record("update-error", std::string(UpdateError::domain) + " " + std::to_string(error.code));
    m_personAsked = false;
    acknowledgement();
}

void UpdateDriverStandIn::showDownloadInitiated(std::function<void()> cancellation) { m_cancel = std::move(cancellation); }

void UpdateDriverStandIn::showDownloadDidReceiveExpectedContentLength(std::uint64_t) {}

void UpdateDriverStandIn::showDownloadDidReceiveData(std::uint64_t) {}

void UpdateDriverStandIn::showDownloadDidStartExtractingUpdate() { m_cancel = {}; }

void UpdateDriverStandIn::showExtractionReceivedProgress(double) {}

void UpdateDriverStandIn::showReadyToInstallAndRelaunch(std::function<void(UpdateChoice)> reply)
{
    // An install chosen at the offer also answers this question. Otherwise the reply is held as a
    // fresh offer for chooseInstall.
    if (m_installChosen) {
        reply(UpdateChoice::install);
        return;
    }
    m_foundReply = std::move(reply);
    m_offered = true;
}

void UpdateDriverStandIn::showInstallingUpdate(bool applicationTerminated)
{
    m_recorder.record("update-installing", m_version + " terminated=" + (applicationTerminated ? "true" : "false"));
}

void UpdateDriverStandIn::showUpdateInstalledAndRelaunched(bool relaunched, std::function<void()> acknowledgement)
{
    m_recorder.record("update-installed", std::string("relaunched=") + (relaunched ? "true" : "false"));
    acknowledgement();
    m_personAsked = false;
}

void UpdateDriverStandIn::showUpdateInFocus() {}

void UpdateDriverStandIn::dismissUpdateInstallation()
{
    m_foundReply = {};
    m_cancel = {};
    m_installChosen = false;
    m_offered = false;
    m_personAsked = false;
}

} // namespace panefit
