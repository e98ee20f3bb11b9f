/*
 * Drives the update window's driver by hand, playing both the engine that reports progress and the
 * person who presses keys and buttons. The engine's callbacks append a line to one shared list, so
 * a test can compare which answers the driver gave and in what order. The session shows the stage
 * the driver is in, and the recorder's ledger shows what was logged. Delays run on virtual time
 * and move only when a test advances it. A run goes from check to offer, download, unpacking and
 * install, and many tests enter it partway through shared helpers.
 */
#include "ui/update/update_driver.h"

#include "update_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

namespace panefit::testing {
namespace {

using Kind = UpdateSession::StageKind;

// The engine's side: what it hands the driver, and what came back.
class UpdateDriverTest : public ::testing::Test {
protected:
    // Declaration order matters here: the recorder is constructed with the folder's path and the
    // clock, and the driver with the recorder, clock and desktop, so those have to come first.
    QTemporaryDir folder;
    sim::VirtualTime time;
    FlightRecorder recorder{folder.path().toStdString(), time};
    FakeDesktop desktop;
    ui::UpdateDriver driver{recorder, time, desktop};
    std::vector<std::string> engine; // replies, cancellations and acknowledgements, in order
    int retries = 0;

    void SetUp() override { driver.retry = [this] { ++retries; }; }
    // Environment variables belong to the whole process, so they are cleared after each test,
    // including one that failed midway. Otherwise the automatic install would carry over into
    // later tests.
    void TearDown() override
    {
        unsetenv("PANEFIT_UPDATE_TEST_FEED");
        unsetenv("PANEFIT_UPDATE_TEST_INSTALL");
    }

    std::function<void(UpdateChoice)> reply(std::string name = "reply")
    {
        // The name is captured by value, as the driver may call this long after reply() has
        // returned. Whatever is not an install is noted as a dismissal.
        return [this, name](UpdateChoice c) { engine.push_back(name + (c == UpdateChoice::install ? " install" : " dismiss")); };
    }
    std::function<void()> note(std::string what)
    {
        return [this, what] { engine.push_back(what); };
    }
    static AppcastItem offered()
    {
        AppcastItem item;
        // The two versions differ on purpose: the session and the log are expected to show "2.0",
        // not "20".
        item.versionString = "20";
        item.displayVersionString = "2.0";
        item.date = std::chrono::sys_days{std::chrono::March / 5 / 2026};
        item.fullReleaseNotesURL = "https://panefit.marrowkit.com/notes-2.0.html";
        return item;
    }
    UpdateSession& session() { return driver.session(); }
    bool visible() const { return driver.windowVisible(); }
    void personOffered()
    {
        driver.showUserInitiatedUpdateCheck(note("cancel check"));
        // In the braces, true marks an offer the person asked for, and 0 one that still has to be
        // downloaded. The background and already downloaded cases change one of these each.
        driver.showUpdateFound(offered(), {true, 0}, reply("found"));
    }
    void downloadThenUnpack()
    {
        driver.showDownloadInitiated(note("cancel download"));
        // The data calls report pieces, not running totals: 1,000,000 and 500,000 add up to
        // 1,500,000 of the 3,000,000 expected. The 0.5 for the unpacking is a separate fraction.
        driver.showDownloadDidReceiveExpectedContentLength(3'000'000);
        driver.showDownloadDidReceiveData(1'000'000);
        driver.showDownloadDidReceiveData(500'000);
        driver.showDownloadDidStartExtractingUpdate();
        driver.showExtractionReceivedProgress(0.5);
    }
    std::vector<std::string> events()
    {
        // Reading the ledger has to wait until the recorder has written what it was given, or the
        // latest events could be absent.
        recorder.waitUntilWritten();
        std::vector<std::string> out;
        for (const auto& e : recorder.ledger())
            out.push_back(e.kind + ": " + e.detail);
        return out;
    }
};

TEST_F(UpdateDriverTest, APersonsRunFromCheckToRelaunch)
{
    // Leftovers of an earlier run, put in so that the checks below can show a new check clearing
    // both the notes and the failure flag.
    session().setNotes({{"Old", {"x"}}});
    session().setNotesFailed(true);
    driver.showUserInitiatedUpdateCheck(note("cancel check"));
    EXPECT_EQ(session().kind(), Kind::checking);
    EXPECT_TRUE(session().notes().empty());
    EXPECT_FALSE(session().notesFailed());
    ASSERT_TRUE(visible());
    EXPECT_EQ(driver.window()->windowTitle(), "Panefit Update");
    EXPECT_EQ(driver.window()->width(), 600);
    EXPECT_EQ(driver.window()->height(), 300);

    driver.showUpdateFound(offered(), {true, 0}, reply("found"));
    EXPECT_EQ(session().kind(), Kind::found);
    EXPECT_EQ(session().version(), "2.0");
    EXPECT_EQ(session().notesURL(), "https://panefit.marrowkit.com/notes-2.0.html");
    EXPECT_TRUE(session().released());
    driver.showUpdateReleaseNotes({{"New", {"a", "b", "c"}}});
    // Three lines of notes make the window grow from 300 to 374.
    EXPECT_EQ(driver.window()->height(), 250 + 52 + 72);

    // Return presses the default button. The session moves to downloading at once, before the
    // engine has reported any download.
    QTest::keyClick(driver.window(), Qt::Key_Return); // Install and Relaunch
    EXPECT_EQ(engine, std::vector<std::string>{"found install"});
    EXPECT_EQ(session().kind(), Kind::downloading);

    downloadThenUnpack();
    EXPECT_EQ(session().received(), 1'500'000u);
    EXPECT_EQ(session().fraction(), 0.5);
    EXPECT_EQ(session().kind(), Kind::extracting);
    // The person has already chosen to install, so this second question is answered for them and
    // the stage goes straight to installing.
    driver.showReadyToInstallAndRelaunch(reply("ready"));
    EXPECT_EQ(session().kind(), Kind::installing);
    driver.showInstallingUpdate(true);
    driver.window()->close(); // stays while installing
    EXPECT_TRUE(visible());
    driver.showUpdateInstalledAndRelaunched(true, note("acknowledged"));
    EXPECT_FALSE(visible());
    // The whole exchange in order. Neither of the cancel callbacks handed over on the way may
    // appear, as the run was never cancelled.
    EXPECT_EQ(engine, (std::vector<std::string>{"found install", "ready install", "acknowledged"}));
    EXPECT_EQ(events(), (std::vector<std::string>{"update-installing: 2.0 terminated=true", "update-installed: relaunched=true"}));
}

// Escape and the window's close button do the same at every stage: they answer it as its cancel
// button would (Close where the stage has only OK), and nothing closes the window while installing.
TEST_F(UpdateDriverTest, CancelAndCloseAtEachStage)
{
    // `reach` brings the driver to the stage, and `engine` lists the replies expected from then
    // until after the window was asked to close, including those that reaching the stage produced.
    struct Case {
        const char* name;
        std::function<void()> reach;
        std::vector<std::string> engine;
        bool stillVisible;
    };
    const std::vector<Case> cases{
        {"checking", [this] { driver.showUserInitiatedUpdateCheck(note("cancel check")); }, {"cancel check"}, false},
        {"found", [this] { personOffered(); }, {"found dismiss"}, false},
        {"downloading", [this] { personOffered(); session().onInstall(); driver.showDownloadInitiated(note("cancel download")); },
         {"found install", "cancel download"}, false},
        // Unpacking stays cancellable, and the choice to install is forgotten.
        {"extracting", [this] { personOffered(); session().onInstall(); downloadThenUnpack(); },
         {"found install", "cancel download"}, false},
        {"installing", [this] { personOffered(); session().onInstall(); driver.showInstallingUpdate(false); },
         {"found install"}, true},
        {"up to date", [this] {
             // The check has ended by the time its result is shown, so closing acknowledges the
             // result and must not call "cancel check" as well.
             driver.showUserInitiatedUpdateCheck(note("cancel check"));
             driver.showUpdateNotFound(UpdateError::make(UpdateError::noUpdate), note("acknowledged"));
         }, {"acknowledged"}, false},
        {"failed", [this] {
             driver.showUserInitiatedUpdateCheck(note("cancel check"));
             driver.showUpdaterError(UpdateError::make(UpdateError::downloadFailed), note("acknowledged"));
         }, {"acknowledged"}, false},
    };
    for (const auto& c : cases) {
        for (const bool closeButton : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (closeButton ? ", closed" : ", Escape"));
            // Cleared before the stage is reached, not after, because the expected lists include
            // the "found install" given on the way.
            engine.clear();
            c.reach();
            ASSERT_TRUE(visible());
            if (closeButton)
                driver.window()->close();
            else
                QTest::keyClick(driver.window(), Qt::Key_Escape);
            EXPECT_EQ(engine, c.engine);
            EXPECT_EQ(visible(), c.stillVisible);
            // Puts the driver back for the next round. The installing case needs it most, since
            // its window refuses to close.
            driver.dismissUpdateInstallation();
        }
    }
}

TEST_F(UpdateDriverTest, AfterCancellingTheUnpackingAReadyUpdateIsOfferedNotInstalled)
{
    personOffered();
    session().onInstall();
    downloadThenUnpack();
    session().onCancel();
    // Drops "found install" and "cancel download", so that what follows shows only how the ready
    // update is answered.
    engine.clear();
    // The cancel has withdrawn the earlier choice, so the reply is kept waiting and the offer is
    // shown again. Later then answers this new reply, not the one from the first offer.
    driver.showReadyToInstallAndRelaunch(reply("ready"));
    EXPECT_TRUE(engine.empty());
    EXPECT_EQ(session().kind(), Kind::found);
    session().onLater();
    EXPECT_EQ(engine, std::vector<std::string>{"ready dismiss"});
}

TEST_F(UpdateDriverTest, BackgroundChecksOpenNoWindow)
{
    // The false marks an offer nobody asked for. It is dismissed at once and the error
    // acknowledged at once, so the engine is not left waiting for a window that never opens.
    driver.showUpdateFound(offered(), {false, 0}, reply("found"));
    driver.showUpdaterError(UpdateError::make(UpdateError::feedNotLoaded), note("acknowledged"));
    EXPECT_EQ(engine, (std::vector<std::string>{"found dismiss", "acknowledged"}));
    EXPECT_FALSE(driver.window());
    EXPECT_EQ(events(), (std::vector<std::string>{"update-found-quietly: 2.0: left to the menu row",
                                                  "update-error: com.marrowkit.panefit.update 1002: The update "
                                                  "information could not be loaded."}));
}

TEST_F(UpdateDriverTest, AnAlreadyDownloadedOfferIsInstalledAtOnce)
{
    driver.showUserInitiatedUpdateCheck(note("cancel check"));
    // The 1 says the update has already been downloaded. The install reply comes within this call,
    // without a key or button being pressed.
    driver.showUpdateFound(offered(), {true, 1}, reply("found"));
    EXPECT_EQ(engine, std::vector<std::string>{"found install"});
    EXPECT_EQ(session().kind(), Kind::downloading);
}

TEST_F(UpdateDriverTest, FailureShowsTheMessageAndTryAgainAcknowledgesThenRetries)
{
    driver.showUserInitiatedUpdateCheck(note("cancel check"));
    // The extra text is added after the general message for this error, and the window and the log
    // both show the two joined together.
    const auto error = UpdateError::make(UpdateError::installFailed, "The program in it is empty.");
    driver.showUpdaterError(error, note("acknowledged"));
    EXPECT_EQ(session().stage(),
              UpdateSession::Stage::failed("The update could not be installed. The program in it is empty."));
    EXPECT_EQ(events().back(), "update-error: com.marrowkit.panefit.update 4002: The update could not be installed. "
                               "The program in it is empty.");
    // Return stands for Try Again here. It has to release the engine by acknowledging the error as
    // well as start the retry, and the window stays open for the new attempt.
    QTest::keyClick(driver.window(), Qt::Key_Return);
    EXPECT_EQ(engine, std::vector<std::string>{"acknowledged"});
    EXPECT_EQ(retries, 1);
    EXPECT_TRUE(visible());
    session().onRetry(); // nothing pending: only the retry
    EXPECT_EQ(engine.size(), 1u);
    driver.showUpdateReleaseNotesFailedToDownload(UpdateError::make(UpdateError::downloadFailed));
    EXPECT_TRUE(session().notesFailed());
}

TEST_F(UpdateDriverTest, TheHarnessInstallsTwoSecondsAfterTheOfferUnlessThePersonActed)
{
    setenv("PANEFIT_UPDATE_TEST_FEED", "http://127.0.0.1:1/feed.xml", 1);
    setenv("PANEFIT_UPDATE_TEST_INSTALL", "1", 1);
    personOffered();
    // One millisecond short of the two seconds, then exactly on it: 1999 + 1 = 2000.
    time.advance(std::chrono::milliseconds(1999));
    EXPECT_TRUE(engine.empty());
    time.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(engine, std::vector<std::string>{"found install"});

    engine.clear();
    personOffered();
    // Answers the offer before the delay is over. The three seconds after it pass the point where
    // the automatic press was due, and no second answer may follow the dismissal.
    session().onLater();
    time.advance(std::chrono::seconds(3));
    EXPECT_EQ(engine, std::vector<std::string>{"found dismiss"});
    EXPECT_EQ(session().kind(), Kind::found) << "Later cancels the pending press: no download starts";
    EXPECT_FALSE(visible());
}

TEST_F(UpdateDriverTest, PreviewShowsAStageWithoutAnEngine)
{
    QTemporaryDir notes;
    const QString page = notes.filePath("notes.html");
    QFile file(page);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<h2>New</h2><ul><li>One</li><li>Two</li></ul>");
    file.close();

    // The preview fills in its own figures for the download. The heading of the page becomes a
    // section and its list items that section's lines, while the notes' address is built from the
    // version given.
    driver.preview("downloading", page.toStdString(), "1.4");
    EXPECT_EQ(session().kind(), Kind::downloading);
    EXPECT_EQ(session().received(), 1'950'000u);
    EXPECT_EQ(session().expected(), 3'140'000u);
    EXPECT_EQ(session().version(), "1.4");
    EXPECT_EQ(session().notes(), (std::vector<ReleaseNotes::Section>{{"New", {"One", "Two"}}}));
    EXPECT_EQ(session().notesURL(), "https://panefit.marrowkit.com/release-notes/Panefit-1.4.html");
    EXPECT_TRUE(visible());

    // Files that cannot be notes keep the notes, and none of them holds the preview up: a pipe
    // with no writer (which a blocking open waits on for good), a folder, a page over the cap.
    const QString pipe = notes.filePath("pipe"), folder = notes.filePath("folder"), large = notes.filePath("large");
    ASSERT_EQ(::mkfifo(pipe.toLocal8Bit().constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkdir(folder));
    ASSERT_TRUE(QFile::copy(page, large));
    // One byte over the cap. The copy still begins with valid notes, so its size is the only
    // reason to turn it down.
    ASSERT_TRUE(QFile::resize(large, qint64(ReleaseNotes::maximumPageBytes) + 1));
    for (const QString& path : {QStringLiteral("/nonexistent/notes.html"), pipe, folder, large}) {
        SCOPED_TRACE(path.toStdString());
        ::alarm(10); // a preview that hangs ends the test with SIGALRM
        driver.preview("found", path.toStdString(), "1.4");
        ::alarm(0);
        // The one section read by the first preview is still there after each path that can't be
        // used.
        EXPECT_EQ(session().notes().size(), 1u);
    }
    // No engine gave a reply to answer, so the button only moves the stage on and the list stays
    // empty.
    session().onInstall();
    EXPECT_EQ(session().kind(), Kind::downloading);
    EXPECT_TRUE(engine.empty());
    driver.preview("failed", std::nullopt, "1.4");
    EXPECT_EQ(session().stage().message,
              "The download from panefit.marrowkit.com stopped part way. Check the computer is online and press Try Again.");
}

} // namespace
} // namespace panefit::testing
