/*
 * Turns engine calls into session state and the person's presses into engine answers. An engine
 * call stores the callback it brings, writes the session and, where the person should look, shows
 * the window. A press comes back through the session's callbacks, bound in the constructor, and
 * ends in chooseInstall(), putOff() or acknowledge(), which empty the stored slots. Two flags
 * steer the run: m_installChosen lets a finished download install without asking again, and
 * m_personAsked decides whether an error is shown.
 */
#include "ui/update/update_driver.h"

#include "core/file_io.h"

#include "ui/update/update_sheet_texts.h"
#include "ui/update/update_window.h"
#include "updater/updater_delegate.h"

#include <fstream>
#include <iterator>
#include <utility>

namespace panefit::ui {

using Kind = UpdateSession::StageKind;

UpdateDriver::UpdateDriver(FlightRecorder& recorder, Scheduler& scheduler, DesktopServices& desktop)
    : m_recorder(recorder), m_scheduler(scheduler), m_desktop(desktop)
{
    // A weak reference tells a callback whether the driver still exists, so a copy of the callback
    // held elsewhere does nothing once m_lifetime is gone. The check has to come before any use of
    // a member.
    std::weak_ptr<int> alive = m_lifetime;
    auto bound = [this, alive](void (UpdateDriver::*action)()) {
        return [this, alive, action] {
            if (alive.lock())
                (this->*action)();
        };
    };
    m_session.setCallbacks(bound(&UpdateDriver::chooseInstall),
                           [this, alive] {
                               if (alive.lock())
                                   putOff(false);
                           },
                           [this, alive] {
                               if (alive.lock())
                                   putOff(true);
                           },
                           [this, alive] {
                               if (!alive.lock())
                                   return;
                               // The order matters: hide() clears m_personAsked, so the engine is
                               // answered while the run still counts as one the person asked for.
                               acknowledge();
                               hide();
                           },
                           [this, alive] {
                               if (!alive.lock())
                                   return;
                               // The window stays: the new check's first call resets and shows it.
                               acknowledge();
                               // Looked up at the press, because retry is a public member that is
                               // set after construction. The old run is acknowledged before the
                               // new check starts.
                               retry();
                           });
}

// Defined here because the header only declares UpdateWindow, and unique_ptr needs the whole type
// to delete it. Members go in reverse order: m_lifetime first, which silences the callbacks, then
// the window, then the session it draws.
UpdateDriver::~UpdateDriver() = default;

QWidget* UpdateDriver::window() const { return m_window.get(); }

bool UpdateDriver::windowVisible() const { return m_window && m_window->isVisible(); }

void UpdateDriver::show()
{
    // The window is made at the first show and then kept; hide() only hides it, so later runs
    // reuse it with the same session.
    if (!m_window)
        m_window = std::make_unique<UpdateWindow>(m_session, m_desktop, [this] { closeRequested(); });
    m_window->present();
}

void UpdateDriver::hide()
{
    if (m_window)
        m_window->hide();
    // Once the window is put away the run no longer counts as watched, so a later error is
    // acknowledged without bringing the window back.
    m_personAsked = false;
}

void UpdateDriver::closeRequested()
{
    switch (m_session.kind()) {
    case Kind::checking:
    case Kind::downloading:
    case Kind::extracting:
        // Going through the session's callbacks gives the close button the same path as the
        // sheet's own button, including a callback that was replaced.
        m_session.onCancel();
        break;
    case Kind::found:
        m_session.onLater();
        break;
    case Kind::installing:
        break;
    case Kind::upToDate:
    case Kind::failed:
        m_session.onClose();
        break;
    }
}

void UpdateDriver::answer(UpdateChoice choice)
{
    // The slot is emptied before the call because the reply may lead the engine straight back into
    // the driver. A new reply stored during the call then survives, and an empty slot makes this a
    // no-op.
    if (auto reply = std::exchange(m_foundReply, {}))
        reply(choice);
}

void UpdateDriver::acknowledge()
{
    if (auto acknowledgement = std::exchange(m_acknowledge, {}))
        acknowledgement();
}

void UpdateDriver::chooseInstall()
{
    // Flag and stage are set before the answer. If the engine calls back from within the reply,
    // showReadyToInstallAndRelaunch() must find the choice made, and a later setStage here would
    // throw the sheet back to downloading.
    m_installChosen = true;
    m_session.setStage(Kind::downloading);
    m_session.setReceived(0);
    answer(UpdateChoice::install);
}

void UpdateDriver::putOff(bool cancelRun)
{
    // Forgetting the choice matters while unpacking: the engine must not go on to install and
    // relaunch after the person said no.
    m_installChosen = false;
    // With cancelRun false, m_cancel stays in its slot uncalled. The dismiss below reaches the
    // engine only if an offer is waiting.
    if (cancelRun) {
        if (auto cancel = std::exchange(m_cancel, {}))
            cancel();
    }
    answer(UpdateChoice::dismiss);
    hide();
}

// Grants permission at once, without showing a question.
void UpdateDriver::showUpdatePermissionRequest(std::function<void(bool)> reply) { reply(true); }

void UpdateDriver::showUserInitiatedUpdateCheck(std::function<void()> cancellation)
{
    // One session serves all runs, so what the last one left is cleared before the checking stage
    // is set. An old notes address, for example, would make the next offer show a link to the
    // wrong page.
    m_installChosen = false;
    m_session.setReceived(0);
    m_session.setExpected(0);
    m_session.setExtraction(0);
    m_session.setNotes({});
    m_session.setNotesFailed(false);
    m_session.setNotesURL(std::nullopt);
    m_session.setReleased(std::nullopt);
    m_personAsked = true;
    m_cancel = std::move(cancellation);
    m_session.setStage(Kind::checking);
    show();
}

void UpdateDriver::showUpdateFound(const AppcastItem& item, UserUpdateState state, std::function<void(UpdateChoice)> reply)
{
    // The check has ended, so its cancellation must not be called any more.
    m_cancel = {};
    // A background find is answered before anything touches the session or the window.
    if (!state.userInitiated) {
        m_recorder.record("update-found-quietly", item.displayVersionString + ": left to the menu row");
        reply(UpdateChoice::dismiss);
        return;
    }
    m_personAsked = true;
    m_foundReply = std::move(reply);
    m_session.setVersion(item.displayVersionString);
    m_session.setReleased(item.date);
    if (!item.releaseNotesURL.empty())
        m_session.setNotesURL(item.releaseNotesURL);
    else if (!item.fullReleaseNotesURL.empty())
        m_session.setNotesURL(item.fullReleaseNotesURL);
    else
        m_session.setNotesURL(std::nullopt);
    // A stage other than 0 skips the offer: chooseInstall() uses up the reply just stored and
    // moves the sheet to downloading.
    if (state.stage != 0)
        chooseInstall();
    else
        m_session.setStage(Kind::found);
    show();
    if (UpdaterDelegate::testInstallsItself()) {
        m_recorder.record("update-test", "pressing Install and Relaunch for the harness");
        std::weak_ptr<int> alive = m_lifetime;
        // Only while the offer still waits for its answer: after Later (or Install) nothing is
        // left to press, and a press then would start a download no engine runs.
        m_scheduler.schedule(std::chrono::seconds(2), [this, alive] {
            if (alive.lock() && m_foundReply && m_session.kind() == Kind::found)
                chooseInstall();
        });
    }
}

void UpdateDriver::showUpdateReleaseNotes(std::vector<ReleaseNotes::Section> sections)
{
    // An empty list counts as a failure; otherwise the sheet would go on saying that the notes are
    // loading. The test has to come before the move below, which may leave the list empty.
    m_session.setNotesFailed(sections.empty());
    m_session.setNotes(std::move(sections));
}

void UpdateDriver::showUpdateReleaseNotesFailedToDownload(const UpdateError& error)
{
    m_session.setNotesFailed(true);
    m_recorder.record("update-notes-failed", std::to_string(error.code));
}

void UpdateDriver::showUpdateNotFound(const UpdateError&, std::function<void()> acknowledgement)
{
    m_cancel = {};
    m_acknowledge = std::move(acknowledgement);
    m_session.setStage(Kind::upToDate);
    show();
}

void UpdateDriver::showUpdaterError(const UpdateError& error, std::function<void()> acknowledgement)
{
    m_cancel = {};
    // The offer is dropped unanswered, because the error ends the run it belonged to.
    m_foundReply = {};
    m_recorder.record("update-error", error.diagnosticsDetail());
    // True for a background check and also after hide(), so an error that arrives once the person
    // has put the run away stays out of sight.
    if (!m_personAsked) {
        acknowledgement();
        return;
    }
    m_acknowledge = std::move(acknowledgement);
    m_session.setStage(UpdateSession::Stage::failed(error.message));
    show();
}

void UpdateDriver::showDownloadInitiated(std::function<void()> cancellation)
{
    m_cancel = std::move(cancellation);
    m_session.setStage(Kind::downloading);
    // Received data is added up chunk by chunk, so the count has to start from zero for each
    // download.
    m_session.setReceived(0);
}

void UpdateDriver::showDownloadDidReceiveExpectedContentLength(std::uint64_t length) { m_session.setExpected(length); }

// The length is that of the new chunk, not a total: chunks of 1000 and 500 leave 1500.
void UpdateDriver::showDownloadDidReceiveData(std::uint64_t length) { m_session.setReceived(m_session.received() + length); }

void UpdateDriver::showDownloadDidStartExtractingUpdate()
{
    // The download's cancellation stays: the engine can stop the unpacking too, and the sheet
    // offers Cancel at this stage.
    m_session.setStage(Kind::extracting);
    m_session.setExtraction(0);
}

void UpdateDriver::showExtractionReceivedProgress(double fraction) { m_session.setExtraction(fraction); }

void UpdateDriver::showReadyToInstallAndRelaunch(std::function<void(UpdateChoice)> reply)
{
    m_cancel = {};
    // After Install was chosen the engine gets its answer at once, with the stage set first so the
    // sheet already says so. Without that choice, as after a Cancel during unpacking, the reply is
    // kept and the update is offered again; pressing Install then answers this reply.
    if (m_installChosen) {
        m_session.setStage(Kind::installing);
        reply(UpdateChoice::install);
        return;
    }
    m_foundReply = std::move(reply);
    m_session.setStage(Kind::found);
    show();
}

void UpdateDriver::showInstallingUpdate(bool applicationTerminated)
{
    m_session.setStage(Kind::installing);
    m_recorder.record("update-installing",
                      m_session.version() + " terminated=" + (applicationTerminated ? "true" : "false"));
}

void UpdateDriver::showUpdateInstalledAndRelaunched(bool relaunched, std::function<void()> acknowledgement)
{
    m_recorder.record("update-installed", std::string("relaunched=") + (relaunched ? "true" : "false"));
    acknowledgement();
    hide();
}

void UpdateDriver::showUpdateInFocus()
{
    // Brings a visible window forward and leaves a hidden one hidden.
    if (windowVisible())
        show();
}

void UpdateDriver::dismissUpdateInstallation()
{
    // The slots are emptied without being called: the engine itself is ending the run and waits
    // for no answer.
    m_foundReply = {};
    m_cancel = {};
    m_acknowledge = {};
    m_installChosen = false;
    hide();
}

void UpdateDriver::preview(const std::string& stage, const std::optional<std::string>& notesFile,
                           const std::string& version)
{
    m_session.setVersion(version);
    m_session.setReleased(std::chrono::system_clock::now());
    if (notesFile) {
        // Named on the command line, so anything may stand there: only a regular file of a notes
        // page's size is read, and opening never waits (a pipe would wait for a writer forever).
        const FileRead file = fileIO::readAll(*notesFile, ReleaseNotes::maximumPageBytes);
        // Any other status leaves the notes as they are, and the preview goes on without them.
        if (file.status == FileRead::Status::ok)
            m_session.setNotes(ReleaseNotes::read(file.bytes));
    }
    const std::string host = updateSheet::siteHost;
    m_session.setNotesURL("https://" + host + "/release-notes/Panefit-" + version + ".html");
    if (stage == "checking") {
        m_session.setStage(Kind::checking);
    } else if (stage == "downloading") {
        m_session.setExpected(3'140'000);
        m_session.setReceived(1'950'000);
        m_session.setStage(Kind::downloading);
    } else if (stage == "installing") {
        m_session.setStage(Kind::installing);
    } else if (stage == "uptodate") {
        m_session.setStage(Kind::upToDate);
    } else if (stage == "failed") {
        m_session.setStage(UpdateSession::Stage::failed("The download from " + host +
                                                        " stopped part way. Check the computer is online and press Try Again."));
    } else {
        m_session.setStage(Kind::found);
    }
    // No engine waits for an answer in a preview.
    m_session.onInstall = [this] { m_session.setStage(Kind::downloading); };
    show();
}

} // namespace panefit::ui
