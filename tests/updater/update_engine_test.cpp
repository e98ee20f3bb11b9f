/*
 * Drives an UpdateEngine through whole update cycles against a local HTTP server, a temporary
 * installation and a virtual clock. publish() puts an archive, its feed and its notes on the
 * server. RecordingDriver plays the person: it logs the engine's calls and gives the preset
 * answers, while `cycles` collects how cycles ended. A test sets up the server and the answers,
 * starts the engine, asks for a check and pumps until the cycle ends, then compares calls, codes
 * and files. Timeouts and check intervals are reached by advancing `time`, not by waiting.
 */
#include "updater/update_engine.h"

#include "http_test_server.h"
#include "platform/sim/virtual_time.h"
#include "support/qt_pump.h"
#include "support/temp_home.h"
#include "update_archives.h"

#include <QCoreApplication>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

namespace panefit {
namespace {

namespace fs = std::filesystem;
using test::ArchiveEntry;
using test::Route;

// Records the driver's calls in a compact form (runs of data and progress calls count once) and
// answers the way a person would, as each test says.
class RecordingDriver final : public UserDriver {
public:
    std::vector<std::string> calls;
    std::string errorMessage; // of the last error shown
    // When unset, the offer stays open and its reply waits in `pendingFound` until the test calls
    // it.
    std::optional<UpdateChoice> answerFound;
    // When unset, the reply is dropped and the engine gets no answer to "ready".
    std::optional<UpdateChoice> answerReady;
    std::vector<ReleaseNotes::Section> notes;
    // The callback handed over by the latest check or download; a newer one replaces it.
    std::function<void()> cancel;
    std::function<void()> onExtractionProgress;
    std::function<void(const std::string&)> onCall; // every call, as it is made
    std::function<void(UpdateChoice)> pendingFound;
    // Adds up over cycles and is not set back here, so a test that waits for new data has to zero
    // it first.
    std::uint64_t received = 0;

    void showUpdatePermissionRequest(std::function<void(bool)> reply) override
    {
        add("permission");
        // Agrees at once, while the engine is still inside its call. The other preset answers are
        // given the same way.
        reply(true);
    }
    void showUserInitiatedUpdateCheck(std::function<void()> c) override
    {
        add("check");
        cancel = std::move(c);
    }
    void showUpdateFound(const AppcastItem& item, UserUpdateState state, std::function<void(UpdateChoice)> reply) override
    {
        // Gives for example "found 2.0 person" for a check somebody asked for and "found 2.0
        // background" for a scheduled one.
        add("found " + item.displayVersionString + (state.userInitiated ? " person" : " background"));
        if (answerFound)
            reply(*answerFound);
        else
            pendingFound = std::move(reply);
    }
    // Kept out of `calls`, so a test that compares the whole list does not depend on when the
    // notes arrive.
    void showUpdateReleaseNotes(std::vector<ReleaseNotes::Section> sections) override { notes = std::move(sections); }
    void showUpdateReleaseNotesFailedToDownload(const UpdateError& e) override
    {
        add("notes failed " + std::to_string(e.code));
    }
    // The callback for closing the message is dropped, here and for errors and finished installs,
    // so a cycle has to end without it.
    void showUpdateNotFound(const UpdateError& e, std::function<void()>) override
    {
        add("not found " + std::to_string(e.code));
    }
    void showUpdaterError(const UpdateError& e, std::function<void()>) override
    {
        add("error " + std::to_string(e.code));
        EXPECT_FALSE(e.message.empty());
        errorMessage = e.message;
    }
    void showDownloadInitiated(std::function<void()> c) override
    {
        add("download");
        cancel = std::move(c);
    }
    void showDownloadDidReceiveExpectedContentLength(std::uint64_t length) override
    {
        add("length " + std::to_string(length));
    }
    void showDownloadDidReceiveData(std::uint64_t length) override
    {
        // Counted before `add` folds repeated calls, so the total is right although a run of data
        // is logged once.
        received += length;
        add("data");
    }
    void showDownloadDidStartExtractingUpdate() override { add("extracting"); }
    void showExtractionReceivedProgress(double) override
    {
        add("progress");
        // The hook is taken out before it runs, so it fires at the first report and not at the
        // later ones.
        if (onExtractionProgress)
            std::exchange(onExtractionProgress, {})();
    }
    void showReadyToInstallAndRelaunch(std::function<void(UpdateChoice)> reply) override
    {
        add("ready");
        if (answerReady)
            reply(*answerReady);
    }
    void showInstallingUpdate(bool terminated) override { add(terminated ? "installing terminated" : "installing"); }
    void showUpdateInstalledAndRelaunched(bool relaunched, std::function<void()>) override
    {
        add(relaunched ? "installed relaunched" : "installed");
    }
    void showUpdateInFocus() override { add("focus"); }
    void dismissUpdateInstallation() override { add("dismiss"); }

private:
    void add(const std::string& call)
    {
        // Runs before the call is logged and before folding, so the hook also sees repeated data
        // calls, and `calls` does not hold the current one yet.
        if (onCall)
            onCall(call);
        // Folds unbroken runs: data, data, extracting, progress, progress is logged as data,
        // extracting, progress. The number of chunks depends on the network and must not decide a
        // test.
        if ((call == "data" || call == "progress") && !calls.empty() && calls.back() == call)
            return;
        calls.push_back(call);
    }
};

class MemorySettings final : public UpdaterSettings {
public:
    // Starts as answered with yes. A test that wants the permission question resets it to no
    // value.
    std::optional<bool> automatic = true;
    std::optional<WallTime> last;
    std::optional<bool> automaticChecks() override { return automatic; }
    void setAutomaticChecks(bool on) override { automatic = on; }
    std::optional<WallTime> lastCheck() override { return last; }
    void setLastCheck(WallTime date) override { last = date; }
};

// The order of the members matters. The recorder and the delegate take references to what is
// declared above them, and the engine comes last, so it is destroyed before the things it uses.
class UpdateEngineTest : public ::testing::Test {
public:
    testing::TempHome home;
    sim::VirtualTime time;
    FlightRecorder recorder{home.dataHome(), time};
    test::HttpTestServer server;
    test::SigningKey key;
    UpdaterDelegate delegate{time, time, recorder, "10", ""};
    RecordingDriver driver;
    MemorySettings settings;
    fs::path root = home.path() / "opt" / "Panefit";
    // The paths the engine asked to start. Nothing is started in the tests.
    std::vector<fs::path> relaunched;
    int terminated = 0;
    // One entry for each finished cycle: no value for an end without an error, which includes
    // cancelling and dismissing, and otherwise the error's code.
    std::vector<std::optional<int>> cycles;
    std::unique_ptr<UpdateEngine> engine;

    void SetUp() override
    {
        // The state before an update: build 10 in its version folder, a per-user manifest that
        // lets the copy update itself, and `current` pointing at build 10 by a relative link.
        fs::create_directories(root / "versions" / "10" / "bin");
        std::ofstream(root / "versions" / "10" / "bin" / "panefit") << "old";
        std::ofstream(root / "install.json") << R"({"kind": "per-user"})";
        fs::create_directory_symlink("versions/10", root / "current");
        delegate.onCycleFinished = [this](const std::optional<UpdateError>& e) {
            cycles.push_back(e ? std::optional(e->code) : std::nullopt);
        };
    }

    void TearDown() override
    {
        // The engine goes first, while the objects it refers to still exist. The recorder then
        // finishes writing before the temporary home is removed.
        engine.reset();
        recorder.waitUntilWritten();
    }

    // The install location depends on the manifest and folders on disk, so this has to run after
    // SetUp has written them.
    UpdateEngineConfig config()
    {
        UpdateEngineConfig c;
        c.feedURL = server.url("/feed").toStdString();
        c.runningVersion = "1.0";
        c.runningBuild = "10";
        c.publicKey = key.publicKey();
        c.install = InstallLocation::of(root / "versions" / "10" / "bin" / "panefit");
        // Notes the path and reports success, so the engine goes on as if the new version had
        // started.
        c.relaunch = [this](const fs::path& executable, std::string*) {
            relaunched.push_back(executable);
            return true;
        };
        c.terminate = [this] { ++terminated; };
        return c;
    }

    void start(UpdateEngineConfig c)
    {
        // make_unique builds the new engine before the assignment destroys an old one. A test that
        // starts a second engine therefore resets the first beforehand, or two would share the
        // driver and the settings for a while.
        engine = std::make_unique<UpdateEngine>(std::move(c), delegate, driver, settings, time, time);
        engine->startUpdater();
    }
    void start() { start(config()); }

    // Serves a feed offering `version` (build `build`) with the archive made of `entries`.
    std::string publish(const std::string& version, const std::string& build, std::vector<ArchiveEntry> entries = {},
                        std::function<void(test::FeedEntry&, std::string& archive)> adjust = {})
    {
        // No entries means a complete, correct tree. A test that passes its own can make the
        // archive disagree with the version the feed offers.
        if (entries.empty())
            entries = test::versionTree("Panefit-" + version, version, build);
        std::string archive = test::makeTarXz(entries);
        // Length and signature are taken from the finished archive, so they match unless `adjust`
        // changes them.
        test::FeedEntry item{build, version, "/Panefit-" + version + ".tar.xz", archive.size(), key.sign(archive),
                             "/notes.html", ""};
        // Runs before anything is served, so a change reaches the feed. Changing the item leaves
        // the archive's bytes as they were, which is how a test gets a wrong length or signature.
        if (adjust)
            adjust(item, archive);
        server.serve("/feed", Route::ok(QByteArray::fromStdString(test::feed({item}))));
        // The path comes from `version`, not from the item, so an `archiveURL` changed by `adjust`
        // leads to a path where nothing is served.
        server.serve(QString::fromStdString("/Panefit-" + version + ".tar.xz"),
                     Route::ok(QByteArray::fromStdString(archive)));
        server.serve("/notes.html", Route::ok("<h2>New</h2><li>Faster <b>moves</b></li>"));
        return archive;
    }

    bool pump(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(5))
    {
        // Returns false when the limit passes first, so callers assert the result instead of
        // hanging.
        return testing::pumpUntil(time, done, limit);
    }
    // Is true at once when `cycles` already holds an entry. A test with a second cycle clears the
    // list first or waits for its size.
    bool cycleEnded() { return pump([this] { return !cycles.empty(); }); }

    std::vector<fs::path> leftovers()
    {
        std::vector<fs::path> out;
        // Staging folders lie directly in the root under names that begin with ".staging-". rfind
        // from position 0 tests just that prefix.
        for (const auto& e : fs::directory_iterator(root))
            if (e.path().filename().string().rfind(".staging-", 0) == 0)
                out.push_back(e.path());
        return out;
    }
    // Downloads this or an earlier run left behind.
    std::vector<fs::path> partials()
    {
        std::vector<fs::path> out;
        std::error_code ec;
        // With an error code, a missing downloads folder gives an empty range instead of an
        // exception and so counts as no partial files.
        for (const auto& e : fs::directory_iterator(root / ".downloads", ec))
            out.push_back(e.path());
        return out;
    }
};

TEST_F(UpdateEngineTest, PersonsCheckInstallsBesideTheRunningVersionAndRelaunches)
{
    const std::string archive = publish("2.0", "20");
    // `answerFound` stays unset, so the offer is open until the notes are there and the test
    // answers it below.
    driver.answerReady = UpdateChoice::install;
    start();
    engine->checkForUpdates();
    // The notes arrive while the person looks at the offer.
    ASSERT_TRUE(pump([&] { return !driver.notes.empty(); }));
    // The heading opens a section, the list item becomes one of its lines, and the bold tag turns
    // into asterisks.
    EXPECT_EQ(driver.notes, (std::vector<ReleaseNotes::Section>{{"New", {"Faster **moves**"}}}));
    // The reply is moved out of the driver before it is called, so it cannot be given a second
    // time.
    std::exchange(driver.pendingFound, {})(UpdateChoice::install);
    ASSERT_TRUE(cycleEnded());
    EXPECT_EQ(driver.calls, (std::vector<std::string>{"check", "found 2.0 person", "download",
                                                      "length " + std::to_string(archive.size()), "data",
                                                      "extracting", "progress", "ready", "installing",
                                                      "installed relaunched"}));
    EXPECT_EQ(cycles, (std::vector<std::optional<int>>{std::nullopt}));
    EXPECT_EQ(driver.received, archive.size());

    EXPECT_EQ(fs::read_symlink(root / "current"), fs::path("versions/20"));
    EXPECT_TRUE(fs::is_regular_file(root / "versions" / "20" / "bin" / "panefit"));
    EXPECT_TRUE(fs::exists(root / "versions" / "10")) << "the old version stays until the new one has started";
    // The start goes through the `current` link, not through the folder of version 20, so it
    // follows whatever the link names.
    EXPECT_EQ(relaunched, (std::vector<fs::path>{root / "current" / "bin" / "panefit"}));
    EXPECT_TRUE(leftovers().empty());
    // The cycle may have ended before the engine asks the program to quit, so this has to be
    // pumped for.
    EXPECT_TRUE(pump([&] { return terminated == 1; }));
    EXPECT_EQ(delegate.availability(), UpdateAvailability::available("2.0"));

    // The new version's start removes the old one.
    InstallLocation::of(root / "versions" / "20" / "bin" / "panefit").pruneExcept("20");
    EXPECT_FALSE(fs::exists(root / "versions" / "10"));
    EXPECT_TRUE(fs::exists(root / "versions" / "20"));
}

TEST_F(UpdateEngineTest, QuietCheckTellsOnlyTheDelegate)
{
    publish("2.0", "20");
    start();
    // Drops what start() may have caused, so that the list shows the quiet check alone.
    driver.calls.clear();
    engine->checkForUpdateInformation();
    ASSERT_TRUE(cycleEnded());
    EXPECT_EQ(driver.calls, std::vector<std::string>{});
    EXPECT_EQ(cycles, (std::vector<std::optional<int>>{std::nullopt}));
    // Runs what is still queued on the virtual clock before the delegate's answer is read.
    time.runUntilIdle();
    EXPECT_EQ(delegate.availability(), UpdateAvailability::available("2.0"));
    // The version is known from the feed, so a quiet check must not fetch the archive.
    EXPECT_EQ(server.requests("/Panefit-2.0.tar.xz"), 0);

    // Nothing newer: the cycle ends with the no-update code, still without the driver.
    publish("1.0", "10");
    engine->checkForUpdateInformation();
    // The first cycle's entry is still in the list, so the wait is for a second one.
    ASSERT_TRUE(pump([&] { return cycles.size() == 2; }));
    EXPECT_EQ(cycles.back(), UpdateError::noUpdate);
    EXPECT_EQ(delegate.availability(), UpdateAvailability::upToDate());
    EXPECT_EQ(driver.calls, std::vector<std::string>{});
}

TEST_F(UpdateEngineTest, ScheduledChecksRunEveryIntervalFromTheStoredLastCheck)
{
    publish("2.0", "20");
    // Without a stored answer the engine asks for permission. The driver agrees, and the answer is
    // stored.
    settings.automatic.reset();
    // With an interval of 24 hours and a last check 23 hours ago, the next one is due in 60
    // minutes: not after 59, but with the one after that.
    settings.last = time.now() - std::chrono::hours(23);
    driver.answerFound = UpdateChoice::dismiss; // what the update window answers a background find
    start();
    EXPECT_EQ(driver.calls, std::vector<std::string>{"permission"});
    EXPECT_EQ(settings.automatic, true);

    time.advance(std::chrono::minutes(59));
    EXPECT_EQ(server.requests("/feed"), 0);
    time.advance(std::chrono::minutes(1));
    ASSERT_TRUE(cycleEnded());
    EXPECT_EQ(driver.calls, (std::vector<std::string>{"permission", "found 2.0 background"}));
    EXPECT_EQ(cycles, (std::vector<std::optional<int>>{std::nullopt}));
    // The time of this check is stored, and the next 24 hours count from it.
    EXPECT_EQ(settings.last, time.now());
    EXPECT_EQ(server.requests("/notes.html"), 0);

    // One second short of the interval, so the count must still be 1. The next second brings the
    // second request.
    time.advance(std::chrono::hours(24) - std::chrono::seconds(1));
    EXPECT_EQ(server.requests("/feed"), 1);
    time.advance(std::chrono::seconds(1));
    ASSERT_TRUE(pump([&] { return cycles.size() == 2; }));

    // Switched off, no further check.
    engine->setAutomaticallyChecksForUpdates(false);
    time.advance(std::chrono::hours(48));
    // Gives a request that was started wrongly the chance to reach the server before the count is
    // read. The 48 hours would hold two intervals.
    QCoreApplication::processEvents();
    EXPECT_EQ(server.requests("/feed"), 2);
}

TEST_F(UpdateEngineTest, EveryFailureEndsInItsCodeAndOneCycleEnd)
{
    struct Row {
        const char* name;
        // Runs while the feed answers 404. A row that does nothing here therefore tests a feed
        // that is missing.
        std::function<void(UpdateEngineTest&)> arrange;
        int code;
    };
    using Adjust = std::function<void(test::FeedEntry&, std::string&)>;
    auto publishWith = [](Adjust adjust) {
        return [adjust](UpdateEngineTest& t) { t.publish("2.0", "20", {}, adjust); };
    };
    // Adds the entry behind a correct tree and signs the whole, so the signature holds and the
    // refusal has to come from unpacking.
    auto unsafe = [](ArchiveEntry bad) {
        return [bad](UpdateEngineTest& t) {
            auto entries = test::versionTree("Panefit-2.0", "2.0", "20");
            entries.push_back(bad);
            t.publish("2.0", "20", entries);
        };
    };
    using T = ArchiveEntry::Type;
    // The rows follow the path of an update from the feed through the download to the signature,
    // the unpacking and the version inside. The two length rows miss the size by one byte in
    // either direction, so it has to match exactly.
    const std::vector<Row> rows = {
        {"malformed feed", [](UpdateEngineTest& t) { t.server.serve("/feed", Route::ok("<rss><channel><item>")); },
         UpdateError::feedUnreadable},
        {"feed 404", [](UpdateEngineTest&) {}, UpdateError::feedNotLoaded},
        {"feed too large",
         [](UpdateEngineTest& t) { t.server.serve("/feed", Route::ok(QByteArray(1024 * 1024 + 1, ' '))); },
         UpdateError::feedNotLoaded},
        {"redirect off this machine",
         [](UpdateEngineTest& t) {
             t.server.serve("/feed", Route::redirect("http://example.org/feed"));
         },
         UpdateError::feedNotLoaded},
        {"bad signature", publishWith([&](test::FeedEntry& e, std::string&) { e.signature = test::SigningKey().sign("x"); }),
         UpdateError::badSignature},
        {"announced length too long", publishWith([](test::FeedEntry& e, std::string&) { e.length += 1; }),
         UpdateError::downloadWrongLength},
        {"announced length too short", publishWith([](test::FeedEntry& e, std::string&) { e.length -= 1; }),
         UpdateError::downloadWrongLength},
        {"archive 404", publishWith([](test::FeedEntry& e, std::string&) { e.archiveURL = "/missing.tar.xz"; }),
         UpdateError::downloadFailed},
        {"archive cut short at every try",
         [](UpdateEngineTest& t) {
             const std::string archive = t.publish("2.0", "20");
             Route cut = Route::cut(QByteArray::fromStdString(archive), qsizetype(archive.size() / 2));
             // With ranges honoured, a second try could fetch the rest. Ignoring them, each answer
             // starts at the first byte and stops half way.
             cut.honourRange = false;
             t.server.serve("/Panefit-2.0.tar.xz", cut);
         },
         UpdateError::downloadWrongLength},
        {"archive redirected off this machine",
         [](UpdateEngineTest& t) {
             t.publish("2.0", "20");
             t.server.serve("/Panefit-2.0.tar.xz", Route::redirect("http://example.org/Panefit-2.0.tar.xz"));
         },
         UpdateError::downloadFailed},
        {"symbolic link", unsafe({"Panefit-2.0/lib", T::symlink, {}, 0777, "../../.."}), UpdateError::unsafeArchive},
        {"hard link", unsafe({"Panefit-2.0/hard", T::hardlink, {}, 0644, "Panefit-2.0/bin/panefit"}),
         UpdateError::unsafeArchive},
        {"fifo", unsafe({"Panefit-2.0/pipe", T::fifo, {}, 0644, {}}), UpdateError::unsafeArchive},
        {"absolute path", unsafe({"/tmp/panefit-update-escape", T::file, "x", 0644, {}}), UpdateError::unsafeArchive},
        {"dot-dot path", unsafe({"Panefit-2.0/../../escape", T::file, "x", 0644, {}}), UpdateError::unsafeArchive},
        {"set-uid", unsafe({"Panefit-2.0/bin/su", T::file, "x", 04755, {}}), UpdateError::unsafeArchive},
        {"too many entries",
         [](UpdateEngineTest& t) {
             auto entries = test::versionTree("Panefit-2.0", "2.0", "20");
             // With the six entries of the tree this makes 46, over the cap of 30 set below. The
             // rows with one extra entry have seven and stay under it.
             for (int i = 0; i < 40; ++i)
                 entries.push_back({"Panefit-2.0/f" + std::to_string(i), T::file, "x", 0644, {}});
             t.publish("2.0", "20", entries);
         },
         UpdateError::unsafeArchive},
        {"older version inside, signed",
         [](UpdateEngineTest& t) { t.publish("2.0", "20", test::versionTree("Panefit-0.9", "0.9", "9")); },
         UpdateError::wrongVersionInside},
        {"downgrade offered as itself",
         [](UpdateEngineTest& t) { t.publish("0.9", "9"); }, UpdateError::noUpdate},
        {"same build inside, other version text",
         [](UpdateEngineTest& t) { t.publish("2.0", "20", test::versionTree("Panefit-2.0", "2.0.1", "20")); },
         UpdateError::wrongVersionInside},
        {"no top folder",
         [](UpdateEngineTest& t) {
             t.publish("2.0", "20", {{"info.json", T::file, "{}", 0644, {}}});
         },
         UpdateError::wrongVersionInside},
        {"second top-level folder", unsafe({"Other/", T::folder, {}, 0755, {}}), UpdateError::unsafeArchive},
        {"file beside the top folder", unsafe({"README", T::file, "x", 0644, {}}), UpdateError::unsafeArchive},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        cycles.clear();
        driver.calls.clear();
        // The server keeps its routes from row to row, so the feed of the row before has to be
        // replaced first.
        server.serve("/feed", Route::answer(404));
        row.arrange(*this);
        driver.answerFound = UpdateChoice::install;
        driver.answerReady = UpdateChoice::install;
        UpdateEngineConfig c = config();
        // Low enough for the row with too many entries, and high enough for the others to fail for
        // their own reason.
        c.unpackLimits.maximumEntries = 30;
        start(c);
        engine->checkForUpdates();
        ASSERT_TRUE(cycleEnded());
        // Lets late work run before the list is compared as a whole, so a second end of the same
        // cycle would show.
        time.runUntilIdle();
        QCoreApplication::processEvents();
        EXPECT_EQ(cycles, (std::vector<std::optional<int>>{row.code}));
        // Having no update is reported by a call of its own. The other codes arrive as errors, for
        // example "error 2002" for a wrong length.
        const std::string shown = row.code == UpdateError::noUpdate ? "not found 1001" : "error " + std::to_string(row.code);
        EXPECT_NE(std::find(driver.calls.begin(), driver.calls.end(), shown), driver.calls.end());
        EXPECT_TRUE(leftovers().empty());
        EXPECT_EQ(partials(), std::vector<fs::path>{});
        EXPECT_EQ(fs::read_symlink(root / "current"), fs::path("versions/10"));
        EXPECT_FALSE(fs::exists(root / "versions" / "20"));
        EXPECT_TRUE(relaunched.empty());
        // After a failure both the delegate and the engine have to be free for the next check.
        EXPECT_FALSE(delegate.checking());
        EXPECT_FALSE(engine->sessionInProgress());
        engine.reset();
    }
    EXPECT_FALSE(fs::exists("/tmp/panefit-update-escape"));
}

TEST_F(UpdateEngineTest, AVersionWhoseProgramCannotRunHereIsRefusedBeforeItIsOffered)
{
    const struct {
        const char* name;
        std::string program;
        std::string said;
    } rows[] = {
        {"empty program", "", "The update could not be installed. The program in it is empty."},
        {"a script", "#!/bin/sh\necho 'Panefit 2.0 (20)'\n", "not a Linux program file"},
        {"another processor's", test::forAnotherProcessor(test::answeringProgram()), "another kind of computer"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        cycles.clear();
        driver.calls.clear();
        // Otherwise the message of the row before could satisfy the check below.
        driver.errorMessage.clear();
        // Feed, signature, length and version inside are right, so the program itself is the one
        // reason to refuse.
        publish("2.0", "20", test::versionTree("Panefit-2.0", "2.0", "20", row.program));
        driver.answerFound = UpdateChoice::install;
        driver.answerReady = UpdateChoice::install;
        start();
        engine->checkForUpdates();
        ASSERT_TRUE(cycleEnded());
        EXPECT_EQ(cycles, (std::vector<std::optional<int>>{UpdateError::installFailed}));
        EXPECT_THAT(driver.errorMessage, ::testing::HasSubstr(row.said));
        // `answerReady` would have agreed, so a missing "ready" shows that the program is checked
        // before the person is asked to install.
        EXPECT_EQ(std::find(driver.calls.begin(), driver.calls.end(), "ready"), driver.calls.end());
        EXPECT_EQ(fs::read_symlink(root / "current"), fs::path("versions/10"));
        EXPECT_FALSE(fs::exists(root / "versions" / "20"));
        EXPECT_TRUE(leftovers().empty());
        EXPECT_TRUE(relaunched.empty());
        engine.reset();
    }
}

// A server that sends more than a transfer may hold (no end, or more than announced) is cut off
// when the transfer is refused: the connection closes and the server gets at most what the
// socket buffers between the two ends take, not the rest of its endless body.
TEST_F(UpdateEngineTest, ARefusedTransferClosesItsConnectionAtOnce)
{
    struct Row {
        const char* name;
        QString path;
        std::function<void(UpdateEngineTest&)> arrange;
        std::string refusal; // the driver call that reports it
        std::optional<int> code; // the cycle's end, when the refusal ends it
    };
    // publish() sets a good route for the same path, so the misbehaving one has to be served after
    // it.
    auto archive = [](Route route) {
        return [route](UpdateEngineTest& t) {
            t.publish("2.0", "20");
            t.server.serve("/Panefit-2.0.tar.xz", route);
        };
    };
    // The feed and archive rows end their cycle with a code. Release notes that fail leave the
    // offer open, so their row has none.
    const std::vector<Row> rows = {
        {"feed without a length, past the cap", "/feed",
         [](UpdateEngineTest& t) { t.server.serve("/feed", Route::endless("<rss>       ", -1)); }, "error 1002",
         UpdateError::feedNotLoaded},
        {"archive without a length, past the offered size", "/Panefit-2.0.tar.xz", archive(Route::endless("x", -1)),
         "error 2002", UpdateError::downloadWrongLength},
        {"archive announcing 8 GiB more than offered", "/Panefit-2.0.tar.xz",
         archive(Route::endless("x", qint64{8} << 30)), "error 2002", UpdateError::downloadWrongLength},
        {"release notes past their cap", "/notes.html",
         [](UpdateEngineTest& t) {
             t.publish("2.0", "20");
             t.server.serve("/notes.html", Route::endless("<li>more</li>", -1));
         },
         "notes failed 2002", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        cycles.clear();
        driver.calls.clear();
        row.arrange(*this);
        // The notes load while the offer is open.
        driver.answerFound = row.code ? std::optional(UpdateChoice::install) : std::nullopt;
        start();
        // The server's counts go on over the rows, and two rows share the archive's path, so the
        // checks compare with the values from before.
        const int requestsBefore = server.requests(row.path);
        const int closedBefore = server.closed(row.path);
        std::optional<qint64> atRefusal;
        // Takes the count at the moment the refusal is reported. Reading it after the wait would
        // hide bytes sent in between.
        driver.onCall = [&](const std::string& call) {
            if (call == row.refusal)
                atRefusal = server.sent(row.path);
        };
        engine->checkForUpdates();
        ASSERT_TRUE(pump([&] { return atRefusal.has_value(); }));
        // Once closed, the server can send nothing more.
        EXPECT_TRUE(pump([&] { return server.closed(row.path) > closedBefore; })) << "the connection stays open";
        // What was sent after the refusal. The 4 MiB leave room for the socket buffers, while an
        // endless body would go past them.
        const qint64 after = server.sent(row.path) - *atRefusal;
        EXPECT_LT(after, 4 * 1024 * 1024) << after << " bytes sent after the refusal";
        // Unlike a transfer that was cut short, a refused one is not tried again.
        EXPECT_EQ(server.requests(row.path), requestsBefore + 1) << "asked again";
        // The hook refers to variables of this round, so it has to go before they do.
        driver.onCall = {};
        if (row.code) {
            EXPECT_EQ(cycles, (std::vector<std::optional<int>>{row.code}));
        }
        engine.reset();
    }
}

TEST_F(UpdateEngineTest, StalledTransfersTimeOut)
{
    const std::string archive = publish("2.0", "20");
    server.serve("/Panefit-2.0.tar.xz",
                 Route::stalled(QByteArray::fromStdString(archive), qsizetype(archive.size() / 3)));
    driver.answerFound = UpdateChoice::install;
    start();
    engine->checkForUpdates();
    // The stall begins after some data has arrived, so the connection is known to be up when the
    // clock is moved.
    ASSERT_TRUE(pump([&] { return driver.received > 0; }));
    // After 29 seconds without data the download still waits, and with the thirtieth it ends.
    time.advance(std::chrono::seconds(29));
    QCoreApplication::processEvents();
    EXPECT_TRUE(cycles.empty());
    time.advance(std::chrono::seconds(1));
    ASSERT_TRUE(cycleEnded());
    EXPECT_EQ(cycles, (std::vector<std::optional<int>>{UpdateError::downloadFailed}));
    EXPECT_EQ(driver.calls.back(), "error 2001");

    // The feed itself stalling ends the check the same way.
    cycles.clear();
    server.serve("/feed", Route::stalled("<rss>", 3));
    engine->checkForUpdateInformation();
    // The first request came from the check above. The clock moves once the second has reached the
    // server.
    ASSERT_TRUE(pump([&] { return server.requests("/feed") == 2; }));
    time.advance(std::chrono::seconds(30));
    ASSERT_TRUE(cycleEnded());
    EXPECT_EQ(cycles, (std::vector<std::optional<int>>{UpdateError::feedNotLoaded}));
}

TEST_F(UpdateEngineTest, ABusyEngineRefusesWithItsOwnCycleEnd)
{
    publish("2.0", "20");
    // A feed that stalls after 3 bytes keeps the first check open while the others are tried.
    server.serve("/feed", Route::stalled("<rss>", 3));
    start();
    engine->checkForUpdateInformation();
    ASSERT_TRUE(pump([&] { return server.requests("/feed") == 1; }));
    engine->checkForUpdateInformation();
    engine->checkForUpdates();
    // Both ends are there without pumping, so a busy engine answers within the call. The person's
    // check also brings the open session into focus, the quiet one shows nothing.
    EXPECT_EQ(cycles, (std::vector<std::optional<int>>{UpdateError::busy, UpdateError::busy}));
    EXPECT_EQ(driver.calls, (std::vector<std::string>{"focus"}));
    EXPECT_FALSE(engine->canCheckForUpdates());
    time.advance(std::chrono::seconds(30));
    // The refused checks left the first one alone: it runs into its own timeout and adds the third
    // end.
    ASSERT_TRUE(pump([&] { return cycles.size() == 3; }));
    EXPECT_EQ(cycles.back(), UpdateError::feedNotLoaded);
    EXPECT_TRUE(engine->canCheckForUpdates());
}

TEST_F(UpdateEngineTest, ACopyThatCannotUpdateItselfIsNeverInstalledInto)
{
    // One path belongs to the package manager, the other lies in a build folder. Neither is a
    // per-user copy.
    for (const fs::path& executable : {fs::path("/usr/bin/panefit"), home.path() / "build" / "src" / "app" / "panefit"}) {
        SCOPED_TRACE(executable.string());
        cycles.clear();
        publish("2.0", "20");
        driver.answerFound = UpdateChoice::install;
        UpdateEngineConfig c = config();
        c.install = InstallLocation::of(executable);
        start(c);
        engine->checkForUpdates();
        ASSERT_TRUE(cycleEnded());
        EXPECT_EQ(cycles, (std::vector<std::optional<int>>{UpdateError::notSelfManaged}));
        // The refusal comes before the download, although the driver has agreed to install.
        EXPECT_EQ(server.requests("/Panefit-2.0.tar.xz"), 0);
        engine.reset();
    }
}

TEST_F(UpdateEngineTest, CancellingDuringDownloadOrUnpackingLeavesNothing)
{
    const std::string archive = publish("2.0", "20");
    server.serve("/Panefit-2.0.tar.xz",
                 Route::stalled(QByteArray::fromStdString(archive), qsizetype(archive.size() / 2)));
    driver.answerFound = UpdateChoice::install;
    start();
    engine->checkForUpdates();
    ASSERT_TRUE(pump([&] { return driver.received > 0; }));
    driver.cancel();
    // Checked without pumping: cancelling ends the cycle and removes the files before it returns.
    // It counts as an end without an error.
    EXPECT_EQ(cycles, (std::vector<std::optional<int>>{std::nullopt}));
    EXPECT_TRUE(leftovers().empty());
    // fs::is_empty throws for a missing path, so this also shows that the folder itself stays and
    // just its file is gone.
    EXPECT_TRUE(fs::is_empty(root / ".downloads"));

    // During unpacking: many files, cancelled at the first progress report.
    cycles.clear();
    auto entries = test::versionTree("Panefit-2.0", "2.0", "20");
    // 300 files of 4096 bytes come to about 1.2 MB. publish() also replaces the stalled route, and
    // the same engine is used again after the first cancel.
    for (int i = 0; i < 300; ++i)
        entries.push_back({"Panefit-2.0/share/f" + std::to_string(i), ArchiveEntry::Type::file,
                           std::string(4096, static_cast<char>('a' + i % 26)), 0644, {}});
    publish("2.0", "20", entries);
    driver.answerReady = UpdateChoice::install;
    // Runs inside the progress call. Staging has to be there at that point, or the later check for
    // leftovers would prove nothing.
    driver.onExtractionProgress = [this] {
        EXPECT_FALSE(engine->stagingFolder().empty());
        engine->cancelUpdate();
    };
    engine->checkForUpdates();
    ASSERT_TRUE(cycleEnded());
    EXPECT_EQ(cycles, (std::vector<std::optional<int>>{std::nullopt}));
    EXPECT_TRUE(leftovers().empty());
    pump([] { return false; }, std::chrono::milliseconds(200)); // late reports of the stopped worker change nothing
    // `answerReady` is set, so a report that slipped through would have gone on to install.
    EXPECT_EQ(std::count(driver.calls.begin(), driver.calls.end(), "ready"), 0);
    EXPECT_FALSE(fs::exists(root / "versions" / "20"));
}

TEST_F(UpdateEngineTest, ADownloadCutShortResumesWhereItStopped)
{
    const std::string archive = publish("2.0", "20");
    // The resumed answer holds all the rest.
    const qsizetype half = qsizetype((archive.size() + 1) / 2);
    // The half is rounded up: of 1001 bytes the first answer gives 501 and leaves 500, which fit
    // into the 501 that the same route sends again.
    server.serve("/Panefit-2.0.tar.xz", Route::cut(QByteArray::fromStdString(archive), half));
    driver.answerFound = UpdateChoice::install;
    driver.answerReady = UpdateChoice::install;
    start();
    engine->checkForUpdates();
    ASSERT_TRUE(cycleEnded());
    EXPECT_EQ(cycles, (std::vector<std::optional<int>>{std::nullopt}));
    EXPECT_EQ(server.requests("/Panefit-2.0.tar.xz"), 2);
    // Counted from 0, the first missing byte has the number of bytes already received.
    EXPECT_EQ(server.lastRange("/Panefit-2.0.tar.xz"), "bytes=" + QByteArray::number(half) + "-");
    EXPECT_EQ(driver.received, archive.size()) << "each byte counted once";
    EXPECT_EQ(fs::read_symlink(root / "current"), fs::path("versions/20"));
    EXPECT_EQ(partials(), std::vector<fs::path>{});
}

TEST_F(UpdateEngineTest, AServerThatIgnoresTheRangeSendsItAllAgain)
{
    const std::string archive = publish("2.0", "20");
    Route whole = Route::ok(QByteArray::fromStdString(archive));
    whole.honourRange = false;
    server.serve("/Panefit-2.0.tar.xz", whole);
    // The first request gets a third of the archive. The next one falls back to `whole`, which
    // ignores the range and starts at the first byte.
    server.serveNext("/Panefit-2.0.tar.xz",
                     Route::cut(QByteArray::fromStdString(archive), qsizetype(archive.size() / 3)));
    driver.answerFound = UpdateChoice::install;
    driver.answerReady = UpdateChoice::install;
    start();
    engine->checkForUpdates();
    ASSERT_TRUE(cycleEnded());
    EXPECT_EQ(cycles, (std::vector<std::optional<int>>{std::nullopt}));
    // The engine did ask for the rest, so the whole archive came against its request and not
    // because it started over.
    EXPECT_FALSE(server.lastRange("/Panefit-2.0.tar.xz").isEmpty());
    EXPECT_EQ(driver.received, archive.size()) << "the bytes sent again were counted the first time";
    EXPECT_TRUE(fs::is_regular_file(root / "versions" / "20" / "bin" / "panefit"));
}

// A download's file lives only while its run may still take it up: a failed attempt, a
// cancelled one and one under way when Panefit quits leave nothing in the downloads folder.
TEST_F(UpdateEngineTest, NoPartialDownloadOutlivesItsRun)
{
    using Cycles = std::vector<std::optional<int>>;
    struct Row {
        const char* name;
        std::function<Route(const QByteArray& archive)> route;
        // Ends the run once part of the archive has arrived; nothing when the run ends itself.
        std::function<void(UpdateEngineTest&)> end;
        // The ends expected in this row. It is empty for quitting, since an engine that is
        // destroyed reports none.
        Cycles cycles;
    };
    // A body shorter than announced and a refused redirect are rows of the failure table.
    auto closedWithoutLength = [](const QByteArray& archive) {
        Route cut = Route::cut(archive, archive.size() / 2);
        // Without a length the early close looks like a regular end, so the loss shows when the
        // size is compared with the offered one.
        cut.announceLength = false;
        cut.honourRange = false;
        return cut;
    };
    auto stalled = [](const QByteArray& archive) { return Route::stalled(archive, archive.size() / 2); };
    const std::vector<Row> rows = {
        {"closed part way without a length, at every try", closedWithoutLength, {}, {UpdateError::downloadWrongLength}},
        {"stalled", stalled, [](UpdateEngineTest& t) { t.time.advance(std::chrono::seconds(30)); },
         {UpdateError::downloadFailed}},
        {"cancelled", stalled, [](UpdateEngineTest& t) { t.driver.cancel(); }, {std::nullopt}},
        {"quit", stalled, [](UpdateEngineTest& t) { t.engine.reset(); }, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        cycles.clear();
        // Zeroed so that the wait below is for data of this row and not satisfied by the one
        // before.
        driver.received = 0;
        const std::string archive = publish("2.0", "20");
        server.serve("/Panefit-2.0.tar.xz", row.route(QByteArray::fromStdString(archive)));
        driver.answerFound = UpdateChoice::install;
        start();
        engine->checkForUpdates();
        if (row.end) {
            ASSERT_TRUE(pump([&] { return driver.received > 0; }));
            // The partial file has to exist while the run is under way, or finding none at the end
            // would prove nothing.
            EXPECT_EQ(partials().size(), 1u);
            row.end(*this);
        }
        // Quitting has no end to wait for.
        if (!row.cycles.empty()) {
            ASSERT_TRUE(cycleEnded());
        }
        EXPECT_EQ(cycles, row.cycles);
        EXPECT_EQ(partials(), std::vector<fs::path>{});
        engine.reset();
    }
}

TEST_F(UpdateEngineTest, LaterDismissesAndAFailedRelaunchRestoresTheOldVersion)
{
    publish("2.0", "20");
    driver.answerFound = UpdateChoice::install;
    // The update is downloaded and unpacked, then put off at the last question, so the staging
    // folder has to go again.
    driver.answerReady = UpdateChoice::dismiss;
    start();
    engine->checkForUpdates();
    ASSERT_TRUE(cycleEnded());
    EXPECT_EQ(cycles, (std::vector<std::optional<int>>{std::nullopt}));
    EXPECT_TRUE(leftovers().empty());
    EXPECT_EQ(fs::read_symlink(root / "current"), fs::path("versions/10"));

    cycles.clear();
    driver.answerReady = UpdateChoice::install;
    UpdateEngineConfig c = config();
    // Fails after the new version is in place, so the engine has to point `current` back at build
    // 10 and remove the folder of build 20.
    c.relaunch = [](const fs::path&, std::string* why) {
        *why = "no such program";
        return false;
    };
    // Destroyed first, because start() builds the next engine before it lets go of the old one.
    engine.reset();
    start(c);
    engine->checkForUpdates();
    ASSERT_TRUE(cycleEnded());
    EXPECT_EQ(cycles, (std::vector<std::optional<int>>{UpdateError::installFailed}));
    EXPECT_EQ(fs::read_symlink(root / "current"), fs::path("versions/10"));
    EXPECT_FALSE(fs::exists(root / "versions" / "20"));
    // The running program must not quit when its successor did not start.
    EXPECT_EQ(terminated, 0);
}

} // namespace
} // namespace panefit
