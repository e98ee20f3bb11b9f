/*
 * Carries an update from the feed to the relaunch, one Session at a time on the main thread: read
 * the feed, offer the best item, download, verify and unpack on a worker thread, then move the
 * version in and switch to it. Each stage starts the next from a callback. Driver calls can end
 * the run before they return, so code that goes on afterwards compares the run's id through
 * alive(). Failures go through fail() and endings through endCycle(), which stops threads and
 * transfers and removes temporary files. Callbacks that may outlast the engine hold a weak
 * m_lifetime or a QPointer.
 */
#include "updater/update_engine.h"

#include "core/release_notes.h"
#include "updater/appcast.h"
#include "updater/program_check.h"
#include "updater/signature.h"
#include "updater/version_comparator.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QHostAddress>
#include <QNetworkRequest>
#include <QPointer>

#include <nlohmann/json.hpp>

#include <atomic>
#include <fstream>
#include <random>
#include <thread>
#include <vector>

namespace panefit {

namespace fs = std::filesystem;

namespace {
// Bounds what Qt buffers for one reply before the engine has taken it.
constexpr qint64 kReadAheadBytes = 256 * 1024;
// How long an unpacked program has to tell its version; it answers before it opens a window.
constexpr std::chrono::milliseconds programAnswerLimit{10000};
} // namespace

// Applied to the feed, the release notes, the archive and each redirect. Plain http is accepted
// only for this computer: "localhost" or a loopback address such as 127.0.0.1. Any other host name
// is not resolved; QHostAddress makes no address of it, and it fails the loopback test.
bool isAcceptableUpdateURL(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    const QString host = url.host();
    return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
}

// One HTTP request. The session and the reply's callbacks share it, so it can outlive the session
// by the length of a callback; once `done` is set those callbacks do nothing more with it.
struct UpdateEngine::Transfer {
    QPointer<QNetworkReply> reply;
    // The engine's own connections to the reply. Only these are cut when a run ends: the reply's
    // connection to Qt's network thread must stay, or its abort never reaches the socket and
    // that thread goes on reading whatever the server sends.
    std::vector<QMetaObject::Connection> connections;
    ScheduledCall timeout;
    std::optional<UpdateError> verdict; // why the engine ended it early
    bool headersSeen = false;
    bool done = false;

    // Ends it early: the reply finishes with `why` and its connection closes.
    void refuse(UpdateError why)
    {
        // Stored before abort(), which makes the reply emit finished(): the handler there must
        // find this reason, or the run would report Qt's "cancelled" instead.
        verdict = std::move(why);
        if (reply)
            reply->abort();
    }

    void stop()
    {
        // The connections are cut before abort(), so the finished() it emits does not reach the
        // end callback of a run that is over. The reply is deleted later and not at once because
        // stop() can run inside one of the reply's own signals.
        timeout.cancel();
        done = true;
        for (const QMetaObject::Connection& c : connections)
            QObject::disconnect(c);
        connections.clear();
        if (reply) {
            reply->abort();
            reply->deleteLater();
        }
    }
};

// Everything one run owns. A fresh id is given to each, so a late answer meant for an earlier run
// does not act on the next.
struct UpdateEngine::Session {
    Mode mode;
    std::uint64_t id;
    QUrl feedURL;
    // Set by feedArrived() once an update was chosen. The download and the check of the unpacked
    // version take it for granted.
    std::optional<AppcastItem> item;
    std::vector<std::shared_ptr<Transfer>> transfers;

    // The download. Its file lives only as long as this run: the run resumes it after a
    // connection closed part way, and every way the run ends removes it.
    fs::path partial;
    std::ofstream file;
    std::uint64_t received = 0; // in the file
    std::uint64_t reported = 0; // to the driver, which counts each byte of the archive once
    int resumes = 0;

    // The unpacking.
    fs::path staging;
    // Shared with the worker thread, which holds its own reference to the flag.
    std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
    std::thread worker;
    fs::path unpackedVersion; // the archive's top folder inside the staging folder

    // The order matters. The flag is raised first, so the worker gives up soon and join() does not
    // wait for the whole archive. The files go last, because until the join the worker may still
    // read the download and write into the staging folder.
    void stop()
    {
        cancel->store(true);
        for (const auto& t : transfers)
            t->stop();
        transfers.clear();
        if (worker.joinable())
            worker.join();
        if (file.is_open())
            file.close();
        std::error_code ec;
        if (!partial.empty()) {
            fs::remove(partial, ec);
            partial.clear();
        }
        if (!staging.empty()) {
            fs::remove_all(staging, ec);
            staging.clear();
        }
    }
};

UpdateEngine::UpdateEngine(UpdateEngineConfig config, UpdaterDelegate& delegate, UserDriver& driver,
                           UpdaterSettings& settings, Clock& clock, Scheduler& scheduler, QObject* parent)
    : QObject(parent), m_config(std::move(config)), m_delegate(delegate), m_driver(driver), m_settings(settings),
      m_clock(clock), m_scheduler(scheduler)
{
}

UpdateEngine::~UpdateEngine()
{
    // Dropping m_lifetime first turns the callbacks held by the driver and the scheduler into
    // no-ops. The session is stopped without telling the delegate. Reader threads must be joined,
    // since destroying a joinable std::thread ends the process.
    m_lifetime.reset();
    m_nextScheduledCheck.cancel();
    if (m_session)
        m_session->stop();
    for (std::thread& reader : m_readers)
        reader.join();
}

// A second call does nothing. The permission question is put only while the setting has no value
// at all; a stored "no" is an answer and is not asked about again.
std::optional<UpdateError> UpdateEngine::startUpdater()
{
    if (m_started)
        return std::nullopt;
    // Set before the question below: a driver that answers at once reaches armSchedule(), which
    // does nothing until the updater has started.
    m_started = true;
    // The version that runs now has started: what an earlier update kept for a way back goes.
    m_config.install.pruneExcept(m_config.install.versionFolder.empty() ? m_config.runningBuild
                                                                          : m_config.install.versionFolder);
    // Without a feed there is nothing to check, and nothing to ask the person about.
    if (hasFeed() && !m_settings.automaticChecks()) {
        std::weak_ptr<int> alive = m_lifetime;
        m_driver.showUpdatePermissionRequest([this, alive](bool on) {
            if (alive.lock())
                setAutomaticallyChecksForUpdates(on);
        });
    }
    armSchedule(true);
    return std::nullopt;
}

std::optional<WallTime> UpdateEngine::lastUpdateCheckDate() { return m_settings.lastCheck(); }

// No answer yet counts as off, so nothing is checked on a schedule before the person agreed.
bool UpdateEngine::automaticallyChecksForUpdates() { return m_settings.automaticChecks().value_or(false); }

void UpdateEngine::setAutomaticallyChecksForUpdates(bool on)
{
    m_settings.setAutomaticChecks(on);
    armSchedule(false);
}

// The delegate is asked each time, so a feed it names counts even when the configuration holds
// none.
bool UpdateEngine::hasFeed() const { return !m_config.feedURL.empty() || m_delegate.feedURLString(); }

bool UpdateEngine::canCheckForUpdates() const { return m_started && !m_session; }

std::filesystem::path UpdateEngine::stagingFolder() const { return m_session ? m_session->staging : fs::path(); }

// Comparing ids and not just testing for a session matters: a callback can arrive after its run
// ended and another began.
bool UpdateEngine::alive(std::uint64_t id) const { return m_session && m_session->id == id; }

// ===== Scheduling =====

void UpdateEngine::armSchedule(bool atStart)
{
    // Cancelling first keeps at most one check pending, however often the settings change or a run
    // starts.
    m_nextScheduledCheck.cancel();
    if (!m_started || !hasFeed() || !automaticallyChecksForUpdates())
        return;
    const WallTime now = m_clock.now();
    const std::optional<WallTime> last = m_settings.lastCheck();
    // With an interval of 24 hours, a last check 20 hours ago gives 4 hours and one 30 hours ago
    // gives minus 6, which the maximum below lifts to zero. Without a last check the delay is zero
    // from the outset.
    Duration delay = last ? std::chrono::duration_cast<Duration>(*last + m_config.checkInterval - now) : Duration::zero();
    // A last check in the future (the clock was set back) waits one interval from now.
    if (last && *last > now)
        delay = m_config.checkInterval;
    // At start an overdue check still waits for firstScheduledCheckDelay; one that is due later
    // than that keeps its own time.
    delay = std::max(delay, atStart ? m_config.firstScheduledCheckDelay : Duration::zero());
    std::weak_ptr<int> alive = m_lifetime;
    m_nextScheduledCheck = m_scheduler.schedule(delay, [this, alive] {
        if (alive.lock())
            scheduledCheck();
    });
}

void UpdateEngine::scheduledCheck()
{
    // A run under way reads the feed itself and arms the next check when it starts.
    if (m_session) {
        armSchedule(false);
        return;
    }
    beginCycle(Mode::scheduled);
}

// ===== Cycles =====

void UpdateEngine::checkForUpdates() { beginCycle(Mode::person); }

// In quiet mode only the delegate hears the outcome: no error is shown, and the run ends as soon
// as an update is found, without an offer.
void UpdateEngine::checkForUpdateInformation() { beginCycle(Mode::quiet); }

// Modes differ in what the driver is shown. A person's check shows the start, the "nothing found"
// answer and the release notes; a scheduled one shows neither of these but does show offers and
// errors.
void UpdateEngine::beginCycle(Mode mode)
{
    if (m_session) {
        // The run under way goes on; the person is shown it, and this request still ends.
        if (mode == Mode::person)
            m_driver.showUpdateInFocus();
        m_delegate.didFinishUpdateCycle(UpdateError::make(UpdateError::busy));
        return;
    }
    // Created before the driver is told, so that a cancel from inside that call finds a run to
    // end.
    m_session = std::make_unique<Session>();
    m_session->mode = mode;
    m_session->id = ++m_lastSessionId;
    const std::uint64_t id = m_session->id;

    if (mode == Mode::person) {
        std::weak_ptr<int> alive = m_lifetime;
        m_driver.showUserInitiatedUpdateCheck([this, alive, id] {
            if (alive.lock() && this->alive(id))
                cancelUpdate();
        });
        // The person may have cancelled already, and then m_session is gone or belongs to a newer
        // run.
        if (!this->alive(id))
            return;
    }
    // Tested after the session exists, so that fail() has a run to end and the refusal reaches
    // driver and delegate like any other error.
    if (!m_started) {
        fail(UpdateError::make(UpdateError::feedNotLoaded, "The updater has not started."));
        return;
    }
    // An address from the delegate takes precedence over the configured one. Strict parsing leaves
    // a malformed address invalid, which the address check below then refuses.
    const std::optional<std::string> test = m_delegate.feedURLString();
    const std::string address = test ? *test : m_config.feedURL;
    m_session->feedURL = QUrl(QString::fromStdString(address), QUrl::StrictMode);
    if (address.empty()) {
        fail(UpdateError::make(UpdateError::feedNotLoaded, "No update feed is configured."));
        return;
    }
    if (!isAcceptableUpdateURL(m_session->feedURL)) {
        fail(UpdateError::make(UpdateError::feedNotLoaded, "The feed's address is not a secure one."));
        return;
    }
    // Checks count from when they were made, whatever they found, so a failing feed is not
    // asked again at every start.
    m_settings.setLastCheck(m_clock.now());
    // Has to follow the new date: the delay is worked out from it, so the next scheduled check
    // falls one interval after this one.
    armSchedule(false);

    // The data callback fills this string and the end callback reads it; both share it, as each
    // outlives this function.
    auto body = std::make_shared<std::string>();
    const std::uint64_t cap = m_config.maximumFeedBytes;
    transfer(
        m_session->feedURL, 0, UpdateError::feedNotLoaded, {},
        [body, cap](const QByteArray& data) -> std::optional<UpdateError> {
            // Tested before appending, so the feed in memory never grows past the cap. An error
            // returned from here makes transfer() abort the request.
            if (body->size() + static_cast<std::uint64_t>(data.size()) > cap)
                return UpdateError::make(UpdateError::feedNotLoaded, "The feed is larger than allowed.");
            body->append(data.constData(), static_cast<std::size_t>(data.size()));
            return std::nullopt;
        },
        [this, id, body](std::optional<UpdateError> error, QNetworkReply::NetworkError) {
            if (!alive(id))
                return;
            if (error)
                fail(*error);
            else
                feedArrived(*body);
        });
}

void UpdateEngine::endCycle(std::optional<UpdateError> error)
{
    if (!m_session)
        return;
    // The session is taken out of m_session before anything else happens. By the time the delegate
    // is told, the files are gone and the engine is free, so the delegate may begin a new check
    // from inside that call.
    std::unique_ptr<Session> session = std::move(m_session);
    session->stop();
    m_delegate.didFinishUpdateCycle(error);
}

void UpdateEngine::fail(const UpdateError& error)
{
    if (!m_session)
        return;
    // The driver can end this run while it shows the error. The remembered id keeps endCycle()
    // from ending it twice or ending a run begun in the meantime.
    const std::uint64_t id = m_session->id;
    if (m_session->mode != Mode::quiet)
        m_driver.showUpdaterError(error, [] {});
    if (alive(id))
        endCycle(error);
}

// ===== The feed and the offer =====

void UpdateEngine::feedArrived(const std::string& bytes)
{
    std::string why;
    const std::optional<Appcast> appcast = parseAppcast(bytes, &why);
    if (!appcast) {
        fail(UpdateError::make(UpdateError::feedUnreadable, "(" + why + ")"));
        return;
    }
    // The choice among the feed's items is the delegate's; the engine relies on it for the offer
    // and tests only later, on the unpacked archive, that the build is newer.
    const std::optional<AppcastItem> best = m_delegate.bestValidUpdate(*appcast);
    // Copied now, because the session they come from may be destroyed by the calls below.
    const std::uint64_t id = m_session->id;
    const Mode mode = m_session->mode;
    if (!best) {
        m_delegate.didNotFindUpdate();
        const UpdateError none = UpdateError::make(UpdateError::noUpdate);
        if (mode == Mode::person)
            m_driver.showUpdateNotFound(none, [] {});
        if (alive(id))
            endCycle(none);
        return;
    }
    // Kept as the promise the archive is later held to: its length, its signature and the version
    // it must contain.
    m_session->item = *best;
    m_delegate.didFindValidUpdate(*best);
    if (mode == Mode::quiet) {
        endCycle(std::nullopt);
        return;
    }
    std::weak_ptr<int> lifetime = m_lifetime;
    // The answer may come during this call or much later. choose() gets the id and drops it if the
    // run is over by then.
    m_driver.showUpdateFound(*best, UserUpdateState{mode == Mode::person, 0},
                             [this, lifetime, id](UpdateChoice choice) {
                                 if (lifetime.lock())
                                     choose(id, choice);
                             });
    if (!alive(id) || mode != Mode::person)
        return;
    // The full notes stand in when the item has none of its own. A relative address is resolved
    // against the feed's: with the feed at /updates/feed.xml, "notes.html" means
    // /updates/notes.html.
    const std::string& notes = best->releaseNotesURL.empty() ? best->fullReleaseNotesURL : best->releaseNotesURL;
    if (!notes.empty())
        fetchReleaseNotes(m_session->feedURL.resolved(QUrl(QString::fromStdString(notes))));
}

// A failure here is told to the driver but does not end the run: the offer stands without its
// notes. The request belongs to the session and is stopped with it.
void UpdateEngine::fetchReleaseNotes(const QUrl& url)
{
    const std::uint64_t id = m_session->id;
    if (!isAcceptableUpdateURL(url)) {
        m_driver.showUpdateReleaseNotesFailedToDownload(
            UpdateError::make(UpdateError::downloadFailed, "The notes' address is not a secure one."));
        return;
    }
    auto body = std::make_shared<std::string>();
    transfer(
        url, 0, UpdateError::downloadFailed, {},
        [body](const QByteArray& data) -> std::optional<UpdateError> {
            if (body->size() + static_cast<std::size_t>(data.size()) > ReleaseNotes::maximumPageBytes)
                return UpdateError::make(UpdateError::downloadWrongLength, "The release notes are too long.");
            body->append(data.constData(), static_cast<std::size_t>(data.size()));
            return std::nullopt;
        },
        [this, id, body](std::optional<UpdateError> error, QNetworkReply::NetworkError) {
            if (!alive(id))
                return;
            if (error) {
                m_driver.showUpdateReleaseNotesFailedToDownload(*error);
                return;
            }
            // A hostile page must not hold the main thread: read it on a thread of its own and
            // hand the sections back through the event loop.
            QPointer<UpdateEngine> self(this);
            // The thread works on the finished text alone and touches the engine only through the
            // queued call, which runs on the main thread and checks there that the engine and the
            // run still exist. The thread is kept in m_readers so that the destructor can join it.
            m_readers.emplace_back([self, id, body] {
                auto sections = ReleaseNotes::read(*body);
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [self, id, sections = std::move(sections)]() mutable {
                        if (self && self->alive(id))
                            self->m_driver.showUpdateReleaseNotes(std::move(sections));
                    },
                    Qt::QueuedConnection);
            });
        });
}

void UpdateEngine::choose(std::uint64_t id, UpdateChoice choice)
{
    // An answer is dropped when its run is over, when the download file is open or when the worker
    // is running, so answering twice does not start a second download over the first.
    if (!alive(id) || m_session->worker.joinable() || m_session->file.is_open())
        return;
    if (choice != UpdateChoice::install) {
        endCycle(std::nullopt);
        return;
    }
    // Whoever asks, a copy the package manager or a build folder owns is never overwritten.
    if (!m_config.install.selfManaged()) {
        fail(UpdateError::make(UpdateError::notSelfManaged, m_config.install.explanation()));
        return;
    }
    startDownload();
}

// ===== Download =====

void UpdateEngine::startDownload()
{
    // These references point into the session and hold only until a call that can end the run.
    Session& s = *m_session;
    const AppcastItem& item = *s.item;
    const std::uint64_t id = s.id;
    const QUrl url = s.feedURL.resolved(QUrl(QString::fromStdString(item.archiveURL)));
    if (!isAcceptableUpdateURL(url)) {
        fail(UpdateError::make(UpdateError::downloadFailed, "The update's address is not a secure one."));
        return;
    }
    // Refused before a byte is fetched. The accepted length then bounds the download, since
    // fetchArchive() takes no byte beyond it.
    if (item.archiveLength == 0 || item.archiveLength > m_config.maximumArchiveBytes) {
        fail(UpdateError::make(UpdateError::downloadWrongLength, "The announced size is not allowed."));
        return;
    }

    // The file is named after what it will hold.
    const fs::path downloads = m_config.install.root / ".downloads";
    // An error from creating the folder is not looked at: opening the file just below fails in
    // that case and is reported.
    std::error_code ec;
    fs::create_directories(downloads, ec);
    // Address, signature and length together name the file, so a change in any one gives another
    // name. Of the 64 hex digits of the SHA-256 the first 32 are used.
    const QByteArray key = QCryptographicHash::hash(
        QString::fromStdString(url.toString().toStdString() + "\n" + item.edSignature + "\n" +
                               std::to_string(item.archiveLength))
            .toUtf8(),
        QCryptographicHash::Sha256);
    // Set before the file is opened, so that Session::stop() removes it whatever happens next.
    // Truncating discards anything an earlier process left under the same name.
    s.partial = downloads / (key.toHex().left(32).toStdString() + ".part");
    s.file.open(s.partial, std::ios::binary | std::ios::trunc);
    if (!s.file) {
        fail(UpdateError::make(UpdateError::installFailed, "The download could not be stored."));
        return;
    }

    std::weak_ptr<int> lifetime = m_lifetime;
    m_driver.showDownloadInitiated([this, lifetime, id] {
        if (lifetime.lock() && alive(id))
            cancelUpdate();
    });
    // Cancelled from inside the call: the session is gone, and `s` and `item` with it.
    if (!alive(id))
        return;
    m_driver.showDownloadDidReceiveExpectedContentLength(item.archiveLength);
    fetchArchive(url);
}

// Used for the first request and again for each resume. The bytes already in the file give the
// start of the range, so `received` must match what was written.
void UpdateEngine::fetchArchive(const QUrl& url)
{
    const std::uint64_t id = m_session->id;
    const std::uint64_t length = m_session->item->archiveLength;
    transfer(
        url, m_session->received, UpdateError::downloadFailed,
        [this, length](QNetworkReply& reply) -> std::optional<UpdateError> {
            Session& s = *m_session;
            const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            // A 200 answer to a range request means the server ignored the range. Appending its
            // body to the part already stored would spoil the file, so the file is emptied and the
            // count goes back to zero.
            if (status == 200 && s.received > 0) {
                // The server sends the whole file again: start over.
                s.file.close();
                s.file.open(s.partial, std::ios::binary | std::ios::trunc);
                s.received = 0;
            } else if (status == 206) {
                // After 600 bytes the header has to begin with "bytes 600-". Any other start would
                // leave a gap or repeat bytes in the file.
                const QByteArray range = reply.rawHeader("Content-Range");
                const QByteArray expected =
                    "bytes " + QByteArray::number(static_cast<qulonglong>(s.received)) + "-";
                if (!range.startsWith(expected))
                    return UpdateError::make(UpdateError::downloadFailed, "The server resumed at the wrong place.");
            }
            // The header announces only the rest: for an archive of 1000 bytes with 600 stored it
            // must say 400, after a restart 1000. A server that announces nothing is held to the
            // length by the checks on the data and at the end.
            const QVariant announced = reply.header(QNetworkRequest::ContentLengthHeader);
            if (announced.isValid() && s.received + announced.toULongLong() != length)
                return UpdateError::make(UpdateError::downloadWrongLength);
            return std::nullopt;
        },
        [this, id, length](const QByteArray& data) -> std::optional<UpdateError> {
            Session& s = *m_session;
            // Tested before writing, so the file never grows past the announced length.
            if (s.received + static_cast<std::uint64_t>(data.size()) > length)
                return UpdateError::make(UpdateError::downloadWrongLength);
            s.file.write(data.constData(), data.size());
            if (!s.file)
                return UpdateError::make(UpdateError::installFailed, "The download could not be stored.");
            s.received += static_cast<std::uint64_t>(data.size());
            // Bytes sent again after a restart were counted the first time.
            if (s.received > s.reported) {
                // Only growth beyond the earlier mark is reported. If 600 bytes were reported
                // before a restart, reaching 500 again reports nothing and reaching 700 reports
                // 100.
                m_driver.showDownloadDidReceiveData(s.received - s.reported);
                // The driver may have cancelled inside that call, which destroys the session `s`
                // refers to. The returned error only ends the transfer; the end callback finds the
                // run gone and says nothing.
                if (!alive(id))
                    return UpdateError::make(UpdateError::downloadFailed);
                s.reported = s.received;
            }
            return std::nullopt;
        },
        [this, id, url, length](std::optional<UpdateError> error, QNetworkReply::NetworkError network) {
            // The last bytes are handed over just before this callback, and taking them can end
            // the run, so it has to be looked up anew.
            if (!alive(id))
                return;
            Session& s = *m_session;
            // A connection that closed part way is taken up where it stopped, a few times.
            const bool closedEarly = s.received < length &&
                                     ((error && network == QNetworkReply::RemoteHostClosedError) || !error);
            if (closedEarly && s.resumes < kMaximumResumes) {
                // Counted over the whole run and not reset by progress, so a server that keeps
                // closing the connection cannot hold the run forever. Timeouts and refusals are
                // not resumed, because their abort gives another network error than a closed
                // connection.
                ++s.resumes;
                s.file.flush();
                fetchArchive(url);
                return;
            }
            // Closed before the next stage, because the worker opens the file by its path and
            // buffered bytes have to be in it by then.
            s.file.close();
            if (closedEarly)
                error = UpdateError::make(UpdateError::downloadWrongLength, "The download was cut short.");
            if (error) {
                fail(*error);
                return;
            }
            downloadFinished();
        });
}

void UpdateEngine::downloadFinished()
{
    const std::uint64_t id = m_session->id;
    m_driver.showDownloadDidStartExtractingUpdate();
    if (alive(id))
        startUnpacking();
}

// Ends the run without an error, so the delegate sees a cancel like a declined offer.
void UpdateEngine::cancelUpdate()
{
    if (!m_session)
        return;
    endCycle(std::nullopt);
}

// ===== Verification and unpacking =====

namespace {

// The version an unpacked archive holds, from its one top folder's share/panefit/info.json.
struct Inside {
    fs::path top;
    std::string version;
    std::string build;
};

// Called twice on the same folder: on the worker to find the program to try, then on the main
// thread to judge the version. It therefore uses no state of the engine.
std::optional<Inside> readInside(const fs::path& staging, std::string* why)
{
    std::error_code ec;
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(staging, ec))
        entries.push_back(entry.path());
    // The unpacker allows no second top-level name, but an archive that holds only its root leaves
    // no entry at all, and one with a lone file leaves no folder.
    if (ec || entries.size() != 1 || !fs::is_directory(entries.front())) {
        *why = "The archive does not hold one top folder.";
        return std::nullopt;
    }
    Inside inside{entries.front(), {}, {}};
    std::ifstream in(inside.top / "share" / "panefit" / "info.json");
    // Parsing without exceptions turns broken JSON into a discarded value. Like the null value
    // used for a missing file, it is not an object, so both end in the same message.
    const auto info = in ? nlohmann::json::parse(in, nullptr, false) : nlohmann::json();
    if (!info.is_object() || !info.contains("version") || !info["version"].is_string() || !info.contains("build") ||
        !info["build"].is_string()) {
        *why = "The archive has no readable version information.";
        return std::nullopt;
    }
    inside.version = info["version"].get<std::string>();
    inside.build = info["build"].get<std::string>();
    if (!fs::is_regular_file(inside.top / "bin" / "panefit", ec)) {
        *why = "The archive holds no program.";
        return std::nullopt;
    }
    return inside;
}

} // namespace

void UpdateEngine::startUnpacking()
{
    Session& s = *m_session;
    std::random_device random;
    // A random name gives each run its own folder. install() later moves the version out of it
    // with a rename, which fails across file systems, so this folder has to lie on the one that
    // holds the versions.
    s.staging = m_config.install.root / (".staging-" + std::to_string(random()));
    std::error_code ec;
    fs::create_directories(s.staging, ec);
    if (ec) {
        s.staging.clear();
        fail(UpdateError::make(UpdateError::installFailed, "No room to unpack the update: " + ec.message()));
        return;
    }
    QPointer<UpdateEngine> self(this);
    const std::uint64_t id = s.id;
    // Calls queued this way arrive in the order they were posted, so the progress reports come
    // before the result. Those for a run that has ended are dropped by the id.
    auto post = [self, id](auto work) {
        // Posted to the application object, which lives on the main thread for as long as the
        // loop runs; the engine itself may be gone by the time the call runs.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, id, work = std::move(work)]() mutable {
                if (self && self->alive(id))
                    work(*self);
            },
            Qt::QueuedConnection);
    };
    // The worker gets copies of all it needs and reads no member of the engine or the session,
    // both of which belong to the main thread.
    s.worker = std::thread([post, archive = s.partial, staging = s.staging, cancel = s.cancel,
                            signatureText = s.item->edSignature, key = m_config.publicKey,
                            maximum = m_config.maximumArchiveBytes, limits = m_config.unpackLimits] {
        // The signature is checked before libarchive opens the file, so an archive that was
        // altered is never parsed. The word "signature" is a marker that unpacked() compares to
        // tell this failure from others; the two must stay the same.
        if (!signature::verifyFile(archive, signatureText, key, maximum)) {
            post([](UpdateEngine& e) { e.unpacked({UnpackResult::Outcome::failed, "signature"}, std::nullopt); });
            return;
        }
        UnpackResult result = unpackSafely(archive, staging, limits, *cancel, [&](double fraction) {
            post([fraction](UpdateEngine& e) { e.m_driver.showExtractionReceivedProgress(fraction); });
        });
        // Tried here, off the main thread: the program may take its time to answer.
        std::optional<std::string> programProblem;
        std::string unread; // said again when the main thread reads the version
        // The program is tried only after a complete unpacking. If the version information cannot
        // be read, no problem is noted here, because unpacked() reads it again and fails with that
        // reason.
        if (result.outcome == UnpackResult::Outcome::unpacked) {
            if (const std::optional<Inside> inside = readInside(staging, &unread))
                programProblem = programCheck::problem(inside->top / "bin" / "panefit", programAnswerLimit, *cancel);
        }
        post([result = std::move(result), programProblem = std::move(programProblem)](UpdateEngine& e) mutable {
            e.unpacked(std::move(result), std::move(programProblem));
        });
    });
}

void UpdateEngine::unpacked(UnpackResult result, std::optional<std::string> programProblem)
{
    // Posting the result was the worker's last act, so this join returns almost at once.
    Session& s = *m_session;
    if (s.worker.joinable())
        s.worker.join();
    using Outcome = UnpackResult::Outcome;
    if (result.outcome == Outcome::cancelled) {
        cancelUpdate();
        return;
    }
    // Every way this run ends removes the download; past this point it is no longer needed.
    if (result.outcome == Outcome::failed && result.reason == "signature") {
        fail(UpdateError::make(UpdateError::badSignature));
        return;
    }
    // A refusal is about the archive's content and a failure about reading or writing it, so the
    // two become different errors.
    if (result.outcome != Outcome::unpacked) {
        fail(UpdateError::make(result.outcome == Outcome::refused ? UpdateError::unsafeArchive
                                                                  : UpdateError::installFailed,
                               result.reason));
        return;
    }
    // The feed's word is not trusted: the archive itself must hold exactly the version offered,
    // and it must be newer than this one (a validly signed old archive is no update).
    std::string why;
    const std::optional<Inside> inside = readInside(s.staging, &why);
    const AppcastItem& item = *s.item;
    if (!inside) {
        fail(UpdateError::make(UpdateError::wrongVersionInside, why));
        return;
    }
    // The build becomes the name of a folder in install(), so one with a slash, "." or ".." would
    // point outside the versions folder. An equal build is refused as well: with 12 running and 12
    // inside, the comparison gives 0.
    if (inside->build != item.versionString || inside->version != item.displayVersionString ||
        versions::compare(inside->build, m_config.runningBuild) <= 0 || inside->build.find('/') != std::string::npos ||
        inside->build == "." || inside->build == "..") {
        fail(UpdateError::make(UpdateError::wrongVersionInside, "It holds " + inside->version + " (" + inside->build +
                                                                    ") instead of " + item.displayVersionString +
                                                                    " (" + item.versionString + ")."));
        return;
    }
    // A version whose program cannot start here would leave `current` on it after a kill at the
    // wrong moment, and its relaunch would fail anyway.
    if (programProblem) {
        fail(UpdateError::make(UpdateError::installFailed, *programProblem));
        return;
    }
    std::error_code ec;
    // The archive is no longer needed and is removed early; the cleared path tells Session::stop()
    // that nothing is left to remove.
    fs::remove(s.partial, ec);
    s.partial.clear();
    // A path here marks the run as ready to install; readyChosen() ignores answers while it is
    // empty.
    s.unpackedVersion = inside->top;
    const std::uint64_t id = s.id;
    std::weak_ptr<int> lifetime = m_lifetime;
    m_driver.showReadyToInstallAndRelaunch([this, lifetime, id](UpdateChoice choice) {
        if (lifetime.lock())
            readyChosen(id, choice);
    });
}

// ===== Installation =====

void UpdateEngine::readyChosen(std::uint64_t id, UpdateChoice choice)
{
    if (!alive(id) || m_session->unpackedVersion.empty())
        return;
    // Declining here ends the run and removes the unpacked version with the staging folder, so a
    // later attempt downloads again.
    if (choice != UpdateChoice::install) {
        endCycle(std::nullopt);
        return;
    }
    install();
}

void UpdateEngine::install()
{
    Session& s = *m_session;
    const std::uint64_t id = s.id;
    const std::string build = s.item->versionString;
    const InstallLocation& location = m_config.install;
    // Asked again right before the installed files change.
    if (!location.selfManaged()) {
        fail(UpdateError::make(UpdateError::notSelfManaged, location.explanation()));
        return;
    }
    m_driver.showInstallingUpdate(false);
    if (!alive(id))
        return;

    std::error_code ec;
    const fs::path target = location.versionsFolder() / build;
    fs::create_directories(location.versionsFolder(), ec);
    // rename() does not replace a folder that has contents, hence the removal first. The rename
    // overwrites `ec`, so its result alone decides whether the step worked.
    fs::remove_all(target, ec); // a leftover of an attempt that did not finish
    fs::rename(s.unpackedVersion, target, ec);
    if (ec) {
        fail(UpdateError::make(UpdateError::installFailed, ec.message()));
        return;
    }
    // Read before the switch, since afterwards the link no longer tells which version to go back
    // to.
    const std::optional<std::string> previous = location.currentBuild();
    std::string why;
    // By now the version is complete under its final name, so the link never leads to a half-moved
    // folder. If the switch fails, the new folder is taken away again.
    if (!location.switchCurrent(build, &why)) {
        fs::remove_all(target, ec);
        fail(UpdateError::make(UpdateError::installFailed, why));
        return;
    }
    m_delegate.willRelaunchApplication();
    // The old version stays until the new one has started; the new one prunes it.
    if (!m_config.relaunch || !m_config.relaunch(location.executableIn(location.currentLink()), &why)) {
        // The way back must come in this order: first the link returns to the previous version,
        // then the new folder goes. Otherwise `current` would for a moment lead to nothing. An
        // absent relaunch function counts as a failed start and takes the same way.
        if (previous)
            location.switchCurrent(*previous, nullptr);
        fs::remove_all(target, ec);
        fail(UpdateError::make(UpdateError::installFailed, why.empty() ? "The new version did not start." : why));
        return;
    }
    m_driver.showUpdateInstalledAndRelaunched(true, [] {});
    endCycle(std::nullopt);
    std::weak_ptr<int> lifetime = m_lifetime;
    // Ending the process is left to the scheduler, so that this function and its callers return
    // first. The run has been closed and the delegate told before that.
    m_scheduler.schedule(Duration::zero(), [this, lifetime] {
        if (lifetime.lock() && m_config.terminate)
            m_config.terminate();
    });
}

// ===== Transfers =====

void UpdateEngine::transfer(const QUrl& url, std::uint64_t rangeFrom, int failureCode, HeadersCheck headers,
                            DataSink sink, TransferEnd end)
{
    // Starts one request for the current session, which must exist. `headers` can refuse the
    // response before its data is taken, `sink` receives the body in pieces and can refuse each,
    // and `end` is called once with the result. A transfer stopped together with its session calls
    // none of them again.
    QNetworkRequest request(url);
    request.setMaximumRedirectsAllowed(5);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QString::fromStdString("Panefit/" + m_config.runningVersion));
    // An open-ended range: after 600 bytes the header reads "bytes=600-", the rest of the file
    // from byte 600 on.
    if (rangeFrom > 0)
        request.setRawHeader("Range", "bytes=" + QByteArray::number(static_cast<qulonglong>(rangeFrom)) + "-");
    // Created on the first request and kept for later ones, so an engine that never checks does
    // not pay for it.
    if (!m_network) {
        m_network = std::make_unique<QNetworkAccessManager>();
        // Redirects are checked one by one below; none is followed silently.
        m_network->setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
    }
    QNetworkReply* reply = m_network->get(request);
    // Qt's network thread reads no further ahead than this, so a refused transfer stops taking
    // bytes off the wire even before its abort reaches that thread.
    reply->setReadBufferSize(kReadAheadBytes);
    auto t = std::make_shared<Transfer>();
    t->reply = reply;
    m_session->transfers.push_back(t);
    const Duration timeout = m_config.transferTimeout;
    std::weak_ptr<int> lifetime = m_lifetime;

    // Limits silence, not the whole transfer: each arrival of data starts the time again, so with
    // a limit of 30 seconds a server that sends something every 20 is never cut off. The timer
    // holds the transfer weakly because the transfer owns the timer.
    auto rearm = [this, t, timeout, failureCode] {
        t->timeout.cancel();
        std::weak_ptr<Transfer> weak = t;
        t->timeout = m_scheduler.schedule(timeout, [weak, failureCode] {
            if (auto t = weak.lock(); t && !t->done)
                t->refuse(UpdateError::make(failureCode, "The server stopped answering."));
        });
    };
    rearm();

    // Runs when headers arrive and once more before data is taken, whichever comes first.
    // headersSeen makes the check happen once, so a restart of the file is not done twice.
    auto seeHeaders = [t, headers] {
        if (t->headersSeen || t->verdict)
            return;
        const int status = t->reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status >= 300 && status < 400)
            return; // a redirect: the next response's headers count
        t->headersSeen = true;
        if (status != 0 && status != 200 && status != 206) {
            t->verdict = std::nullopt; // finished() reports the server's answer
            return;
        }
        if (headers) {
            if (auto verdict = headers(*t->reply); verdict)
                t->refuse(*verdict);
        }
    };
    // The headers are judged first because they can empty the file or refuse the response. Bodies
    // of redirects and error pages are never passed to the sink.
    auto take = [t, sink, seeHeaders, rearm] {
        seeHeaders();
        if (t->verdict || t->done)
            return;
        const int status = t->reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status != 200 && status != 206)
            return;
        rearm();
        const QByteArray data = t->reply->readAll();
        if (data.isEmpty())
            return;
        if (auto verdict = sink(data); verdict)
            t->refuse(*verdict);
    };

    // Under this redirect policy Qt waits until redirectAllowed is emitted. Each hop is tested
    // like a first address, so a secure server cannot lead the request to plain http elsewhere.
    t->connections.push_back(connect(reply, &QNetworkReply::redirected, this, [t, failureCode](const QUrl& to) {
        if (t->done || !t->reply)
            return;
        if (isAcceptableUpdateURL(to))
            emit t->reply->redirectAllowed();
        else
            t->refuse(UpdateError::make(failureCode, "The server sent it to an address that is not secure."));
    }));
    t->connections.push_back(connect(reply, &QNetworkReply::metaDataChanged, this, seeHeaders));
    t->connections.push_back(connect(reply, &QNetworkReply::readyRead, this, take));
    t->connections.push_back(connect(reply, &QNetworkReply::finished, this, [t, take, end, failureCode, lifetime] {
        if (t->done || !lifetime.lock())
            return;
        // Bytes may still wait in the reply when it finishes, so they are taken here. `done` is
        // set only afterwards, because take() ignores a transfer that is done.
        if (!t->verdict && t->reply->error() == QNetworkReply::NoError)
            take();
        t->done = true;
        t->timeout.cancel();
        const QNetworkReply::NetworkError network = t->reply->error();
        const int status = t->reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // The engine's own reason comes first, then a network error, then the status. A 404 is
        // told as "The server answered 404." and not in Qt's words.
        std::optional<UpdateError> error = t->verdict;
        if (!error && network != QNetworkReply::NoError)
            error = UpdateError::make(failureCode, status >= 400 ? "The server answered " + std::to_string(status) + "."
                                                                 : t->reply->errorString().toStdString());
        else if (!error && status != 200 && status != 206)
            error = UpdateError::make(failureCode, "The server answered " + std::to_string(status) + ".");
        t->reply->deleteLater();
        // Comes last, as it may end the run or start the next transfer.
        end(error, network);
    }));
}

} // namespace panefit
