#pragma once

// Panefit's own updater: reads the appcast feed, lets the delegate pick the item to offer, and
// for a person's check walks the user driver through the offer, the download (taken up where it
// stopped when the connection closed part way, length-checked, Ed25519-verified), the safe
// unpacking into a staging folder, the check of the version inside and of its program, the installation beside the
// running version and the relaunch. It makes the delegate's and the driver's calls in the order the update window and
// the status rely on, and every check request, also a refused one, ends in exactly one
// didFinishUpdateCycle. Checks run on demand and every checkInterval from the stored last check.
//
// Main thread; network transfers run on Qt's event loop, every timeout on the injected
// scheduler, signature checking and unpacking on a worker thread.

#include "platform/time/clock.h"
#include "platform/time/scheduler.h"
#include "updater/install_location.h"
#include "updater/safe_unpacker.h"
#include "updater/update_error.h"
#include "updater/updater_delegate.h"
#include "updater/updater_settings.h"
#include "updater/user_driver.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QUrl>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace panefit {

struct UpdateEngineConfig {
    // The configured feed; empty when the build configures none (only a test feed then works).
    std::string feedURL;
    std::string runningVersion; // "0.1.0"
    std::string runningBuild;   // the build number, compared with the feed's versions
    // The Ed25519 key archives must be signed with: 32 raw bytes in base64. Compiled in for
    // releases; tests pass a key they made. Without one no archive verifies.
    std::string publicKey;
    InstallLocation install;

    // A transfer that receives nothing for this long ends.
    Duration transferTimeout = std::chrono::seconds(30);
    Duration checkInterval = std::chrono::hours(24);
    // The earliest a scheduled check runs after start, so it does not race the launch's quiet read.
    Duration firstScheduledCheckDelay = std::chrono::seconds(60);
    std::uint64_t maximumFeedBytes = 1024 * 1024;
    std::uint64_t maximumArchiveBytes = std::uint64_t{512} * 1024 * 1024;
    UnpackLimits unpackLimits;

    // Starts the program at `executable` (the new version), telling it to wait until this process
    // has ended; false with a reason when it could not start.
    std::function<bool(const std::filesystem::path& executable, std::string* error)> relaunch;
    // Ends this process; called on the loop turn after the new version was started.
    std::function<void()> terminate;
};

// A QObject only to be the context of its connections and queued calls: it has no signals.
class UpdateEngine : public QObject {
public:
    UpdateEngine(UpdateEngineConfig config, UpdaterDelegate& delegate, UserDriver& driver, UpdaterSettings& settings,
                 Clock& clock, Scheduler& scheduler, QObject* parent = nullptr);
    // Ends a run under way: transfers aborted, the worker stopped, the staging folder removed.
    ~UpdateEngine() override;

    // Prunes what earlier updates left behind, asks once whether to check automatically, and
    // schedules the automatic checks. Nothing to report so far: the result stays for callers that
    // treat a failed start.
    std::optional<UpdateError> startUpdater();
    bool started() const { return m_started; }

    std::optional<WallTime> lastUpdateCheckDate();
    bool automaticallyChecksForUpdates();
    void setAutomaticallyChecksForUpdates(bool on);
    // Downloads always wait for the person's choice; the setting is kept for the callers.
    void setAutomaticallyDownloadsUpdates(bool on) { m_automaticallyDownloads = on; }
    bool automaticallyDownloadsUpdates() const { return m_automaticallyDownloads; }

    // Started, and no run under way.
    bool canCheckForUpdates() const;
    // A feed is configured, or a test feed is set.
    bool hasFeed() const;
    bool sessionInProgress() const { return m_session != nullptr; }
    const InstallLocation& installLocation() const { return m_config.install; }

    // A check the person sees through the user driver, through to an installation they choose.
    void checkForUpdates();
    // A quiet check whose findings reach only the delegate.
    void checkForUpdateInformation();
    // Ends a download or unpacking under way, leaving nothing behind; the run's cycle ends.
    void cancelUpdate();

    // The folder where the current run unpacks, for tests; empty when none.
    std::filesystem::path stagingFolder() const;

private:
    enum class Mode { person, quiet, scheduled };
    // How often one download is taken up again after its connection closed part way.
    static constexpr int kMaximumResumes = 3;
    struct Session;
    struct Transfer;

    void beginCycle(Mode mode);
    void endCycle(std::optional<UpdateError> error);
    void fail(const UpdateError& error);
    bool alive(std::uint64_t id) const;

    void feedArrived(const std::string& bytes);
    void fetchReleaseNotes(const QUrl& url);
    void choose(std::uint64_t id, UpdateChoice choice);
    void startDownload();
    // One request for the rest of the archive, from what the file holds so far.
    void fetchArchive(const QUrl& url);
    void downloadFinished();
    void startUnpacking();
    // `programProblem`: why the unpacked program cannot run here, when it cannot.
    void unpacked(UnpackResult result, std::optional<std::string> programProblem);
    void readyChosen(std::uint64_t id, UpdateChoice choice);
    void install();

    using HeadersCheck = std::function<std::optional<UpdateError>(QNetworkReply&)>;
    using DataSink = std::function<std::optional<UpdateError>(const QByteArray&)>;
    using TransferEnd = std::function<void(std::optional<UpdateError>, QNetworkReply::NetworkError)>;
    // One GET with the engine's rules: safe addresses and redirects only, the transfer timeout
    // re-armed by every block, the sink's verdict ending it early.
    void transfer(const QUrl& url, std::uint64_t rangeFrom, int failureCode, HeadersCheck headers, DataSink sink,
                  TransferEnd end);

    void armSchedule(bool atStart);
    void scheduledCheck();

    UpdateEngineConfig m_config;
    UpdaterDelegate& m_delegate;
    UserDriver& m_driver;
    UpdaterSettings& m_settings;
    Clock& m_clock;
    Scheduler& m_scheduler;
    // Made by the first transfer: a copy with no feed, or that never checks, keeps Qt's network
    // stack (and its TLS and proxy libraries) out of the idle process.
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);

    bool m_started = false;
    bool m_automaticallyDownloads = false;
    ScheduledCall m_nextScheduledCheck;
    std::uint64_t m_lastSessionId = 0;
    std::unique_ptr<Session> m_session;
    // Threads reading release notes; joined when the engine goes.
    std::vector<std::thread> m_readers;
};

// Whether Panefit fetches from this address: https, or http to this machine only (tests).
bool isAcceptableUpdateURL(const QUrl& url);

} // namespace panefit
