#include "app/process_start.h"

#include "app/app_delegate.h"
#include "app/app_identity.h"
#include "app/autostart_login_item.h"
#include "app/command_line.h"
#include "app/dbus_notifier.h"
#include "app/instance_channel.h"
#include "app/instance_lock.h"
#include "app/instance_server.h"
#include "app/legacy_identity.h"
#include "app/qt_preferences.h"
#include "app/qt_taskbar_presence.h"
#include "app/qt_time.h"
#include "core/flight_recorder.h"
#include "core/settings_store.h"
#include "app/desktop_backend.h"
#include "ui/appearance.h"
#include "ui/focus_trace.h"
#include "ui/kit/scheme.h"
#include "updater/program_check.h"

#include <QApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace panefit {

namespace {

using namespace std::chrono_literals;

int g_signalPipe[2] = {-1, -1};
// Set with the byte on the pipe, for the steps before the event loop watches it.
volatile std::sig_atomic_t g_quitRequested = 0;

void onQuitSignal(int)
{
    const int saved = errno;
    g_quitRequested = 1;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
    errno = saved;
}

bool quitRequested() { return g_quitRequested != 0; }

// The updater's relaunch passes the old copy's pid; it must be gone before the lock is tried,
// or this copy would only forward a reopen to it and exit.
void waitForPreviousCopy()
{
    const char* text = std::getenv("PANEFIT_WAIT_FOR_PID");
    if (!text || !*text)
        return;
    char* end = nullptr;
    errno = 0;
    const long pid = std::strtol(text, &end, 10);
    unsetenv("PANEFIT_WAIT_FOR_PID"); // not for the programs this copy starts
    if (errno != 0 || *end != '\0' || pid <= 1 || pid == getpid())
        return;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline && !quitRequested()) {
        if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            return;
        std::this_thread::sleep_for(20ms);
    }
}

void complain(const std::string& text) { std::fprintf(stderr, "panefit: %s\n", text.c_str()); }

// Holds the locks, or hands the request to the copy that holds them. Returns the exit status of
// this process when it should end here.
std::optional<int> becomeTheOnlyCopy(InstanceLock& lock, const InstancePaths& paths,
                                     const std::filesystem::path& dataFolder, const std::vector<std::string>& arguments)
{
    const InstanceMessage message{instanceChannel::linksAmong(arguments)};
    // While the lock is held but nobody listens yet (the copy is just starting, or just ending),
    // keep trying for a while: either it answers or its lock goes away.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    std::string error;
    int blockedTries = 0;
    while (true) {
        // Asked to end before this copy had anything to hand over or to run: it ends well.
        if (quitRequested())
            return 0;
        const auto result = lock.tryAcquire(paths, &error);
        if (result == InstanceLock::Result::acquired) {
            // What a dead copy left at the socket's path goes now, not when this copy listens
            // seconds later: a second start meanwhile would take it for what blocks the channel.
            // What cannot go is reported when the listen fails.
            clearSocketPath(paths.socket);
            return std::nullopt;
        }
        if (result == InstanceLock::Result::failed) {
            complain(error);
            return 1;
        }
        if (result == InstanceLock::Result::heldByCopy) {
            const auto forwarded = instanceChannel::forward(paths.socket, message, 2s);
            if (forwarded == instanceChannel::ForwardResult::acknowledged)
                return 0;
            if (forwarded == instanceChannel::ForwardResult::tooLarge) {
                complain("request too large (" + std::to_string(instanceChannel::payloadSize(message)) +
                         " bytes, limit " + std::to_string(instanceChannel::messageLimit) + ")");
                return 1;
            }
            // The copy clears the path as soon as it holds the lock, so what is still there on
            // the next try stays: waiting would only lose the request later.
            blockedTries = forwarded == instanceChannel::ForwardResult::notASocket ? blockedTries + 1 : 0;
            if (blockedTries == 2) {
                const auto what = instanceChannel::obstruction(paths.socket);
                complain("another Panefit is running but cannot be reached: " + what.value_or("something") +
                         " is at " + paths.socket.string() + ", where its socket belongs");
                return 1;
            }
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            complain(result == InstanceLock::Result::dataFolderInUse
                         ? "another Panefit (of another session, or a release or development copy) is using the data "
                           "folder " + dataFolder.string()
                         : "another Panefit is running but did not answer");
            return 1;
        }
        std::this_thread::sleep_for(50ms);
    }
}

// SIGTERM (logout, kill), SIGINT (Ctrl+C) and SIGHUP (the terminal closed) become a byte on a
// pipe the event loop watches, so the quit runs in order there; the steps before the loop look at
// quitRequested() instead. Caught from the first thing the program does: a session that ends just
// as Panefit starts must not find it without a handler, which would end it by the signal.
bool catchQuitSignals(std::string* error)
{
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        *error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    struct sigaction action{};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int sig : {SIGTERM, SIGINT, SIGHUP})
        sigaction(sig, &action, nullptr);
    return true;
}

} // namespace

int runPanefit(int argc, char** argv, const ProgramSeams& seams)
{
    std::string error;
    if (!catchQuitSignals(&error)) {
        complain(error);
        return 1;
    }
    // Qt removes its own options from argv wherever they stand; read the command line first.
    std::vector<std::string> arguments(argv + 1, argv + argc);
    // Answered before anything else: the updater asks a version it has just unpacked whether it
    // runs here, while this copy's own lock, socket and display are in use.
    if (CommandLine(arguments).has(programCheck::versionOption)) {
        const std::string line = std::string(programCheck::versionAnswerPrefix) + std::string(identity::version) + " (" +
            std::string(identity::buildNumber) + ")\n";
        std::fputs(line.c_str(), stdout);
        return 0;
    }
    const std::string identifier(identity::applicationID);

    waitForPreviousCopy();
    const auto runtime = runtimeFolder(&error);
    if (!runtime) {
        complain(error);
        return 1;
    }
    const std::filesystem::path dataFolder = SettingsStore::defaultDirectory();
    const InstancePaths paths = instancePaths(*runtime, identifier, dataFolder);
    InstanceLock lock;
    if (const auto status = becomeTheOnlyCopy(lock, paths, dataFolder, arguments))
        return *status;
    // Qt aborts when it finds no display; say why in one line instead.
    const SessionFacts session = sessionFactsFromEnvironment();
    if (const std::string problem = unreachableDisplay(session); !problem.empty()) {
        complain(problem);
        return 1;
    }

    QtTime time;
    // The recorder is made first and destroyed last, so every line queued on the way out is
    // written.
    FlightRecorder recorder(dataFolder, time);
    QtPreferences preferences(identifier);

    ProcessCommandRunner commands;
    std::thread migrationJob;
    legacyIdentity::Environment legacy{
        preferences,
        [](const std::string& old) { return std::make_unique<QtPreferences>(old); },
        commands,
        // X11 keeps no permission entries to reset.
        [](const std::string&) { return std::optional<StaleEntryReset>(); },
        [&migrationJob](std::function<void()> job) { migrationJob = std::thread(std::move(job)); },
        nullptr,
        std::nullopt,
        identifier};
    legacyIdentity::adopt({std::string(identity::olderIdentity)}, legacy,
                          [&recorder](const std::string& kind, const std::map<std::string, std::string>& fields) {
                              recorder.record(kind, legacyIdentity::formatFields(fields));
                          });
    struct JoinOnExit {
        std::thread& job;
        ~JoinOnExit()
        {
            if (job.joinable())
                job.join();
        }
    } joinMigration{migrationJob};

    // From here the event loop's watch on the pipe takes a quit signal; one that came before
    // needs no display, no window and no launch.
    if (quitRequested())
        return 0;
    QApplication::setApplicationName(QStringLiteral("Panefit"));
    QApplication::setDesktopFileName(QString::fromStdString(identifier));
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    // The autostart entry starts Panefit; a restart by the session would race it.
    QObject::connect(&app, &QGuiApplication::commitDataRequest,
                     [](QSessionManager& manager) { manager.setRestartHint(QSessionManager::RestartNever); });
    QObject::connect(&app, &QGuiApplication::saveStateRequest,
                     [](QSessionManager& manager) { manager.setRestartHint(QSessionManager::RestartNever); });

    // Panefit's own look on every window: Fusion with the Board palette; the delegate's appearance
    // service then makes it light or dark as the model asks.
    ui::installBoardStyle(ui::Scheme::light);
    ui::installFocusTrace(app);
    // A missing face falls back to a sans one; say which, once, for whoever wonders at the look.
    if (const auto note = ui::missingFontsNote())
        recorder.record("fonts", *note);

    QSocketNotifier quitNotifier(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&quitNotifier, &QSocketNotifier::activated, &app, [] {
        char buffer[16];
        while (::read(g_signalPipe[0], buffer, sizeof(buffer)) > 0) {
        }
        // A signal is not a person closing windows: quit() would first ask each window to close,
        // and one that refuses (the update window at work, a full-screen window leaving full
        // screen) would call the quit off. Ending the loop lets the delegate's teardown cancel
        // what still runs, in order.
        QCoreApplication::exit(0);
    });

    BackendOpening opening = openDesktopBackend(session, time, time);
    for (const std::string& line : opening.diagnostics)
        recorder.record("launch", line);
    if (!opening.backend) {
        complain(opening.error);
        return 1;
    }
    std::unique_ptr<DesktopBackend> desktop = std::move(opening.backend);
    desktop->setDiagnostics([&recorder](const std::string& text) { recorder.record("window", text); });
    QSocketNotifier desktopEvents(desktop->fileDescriptor(), QSocketNotifier::Read);
    QObject::connect(&desktopEvents, &QSocketNotifier::activated, &app, [&desktop] { desktop->processPendingEvents(); });

    const Settings stored = SettingsStore(dataFolder, time).load();
    QtTaskbarPresence taskbar(stored.showInDock);
    AutostartLoginItem loginItem(identifier, AutostartLoginItem::installedProgram().string());
    DBusNotifier notifier;
    // On a Wayland session without the KWin backend only X11 programs' windows can be reached:
    // say so once, where people look, rather than leave placements silently doing nothing.
    if (!opening.warning.empty()) {
        std::fprintf(stderr, "panefit: %s\n", opening.warning.c_str());
        notifier.post("Panefit", opening.warning);
    }

    std::optional<std::string> testFeed;
    if (const char* feed = std::getenv("PANEFIT_UPDATE_TEST_FEED"); feed && *feed)
        testFeed = feed;

    // Light or dark as the desktop prefers, asked of the settings portal; outlives the delegate.
    ui::PortalColorScheme desktopScheme([&recorder](const std::string& line) { recorder.record("appearance", line); });
    auto delegate = std::make_unique<AppDelegate>(AppEnvironment{
        desktop->services(), desktop->hotKeys(), time, time, recorder, preferences, loginItem, notifier, taskbar,
        dataFolder, identifier, std::string(identity::version), arguments, testFeed, {}, "en_US", desktop->keyboardMap(),
        seams.housekeepingInterval.value_or(AppEnvironment::standardHousekeepingInterval)});
    delegate->setDesktopColorScheme(&desktopScheme);

    if (!seams.updatePublicKey.empty())
        delegate->setUpdatePublicKey(std::string(seams.updatePublicKey));

    InstanceServer server;
    if (!server.listen(paths.socket, &error)) {
        // Later starts cannot reach this copy: say so where people look, once.
        recorder.record("launch", "no single-instance channel: " + error);
        complain("no single-instance channel: " + error);
    }
    server.received = [&delegate](const InstanceMessage& message) {
        if (message.links.empty())
            delegate->applicationShouldHandleReopen();
        for (const std::string& link : message.links)
            delegate->handleLink(link);
    };
    for (const std::string& link : instanceChannel::linksAmong(arguments))
        delegate->handleLink(link);

    QTimer::singleShot(0, delegate.get(), [&delegate] { delegate->applicationDidFinishLaunching(); });
    const int status = app.exec();

    delegate.reset();
    desktop.reset();
    recorder.waitUntilWritten();
    return status;
}

} // namespace panefit
