// Updating a per-user copy end to end: installed by scripts/install-user.sh in a private home,
// offered a signed newer archive made by scripts/make-update.sh over a local web server, the
// running copy installs it, starts the new version and ends; the new version waits for it, takes
// over as the one running copy and removes the old version.

#include "e2e/x_session.h"
#include "panefit_process.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include <unistd.h>

namespace panefit::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

int run(const std::string& command) { return std::system(command.c_str()); }

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The pids whose program is `executable`.
std::vector<pid_t> processesRunning(const fs::path& executable)
{
    std::vector<pid_t> found;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::error_code ec;
        if (fs::read_symlink(entry.path() / "exe", ec) == executable)
            found.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return found;
}

bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (done())
            return true;
        std::this_thread::sleep_for(50ms);
    }
    return done();
}

// Lays out what `cmake --install` gives, with the test program as bin/panefit (stripped, so the
// archive packs quickly) and info.json naming `version` and `build`.
void makeTree(const fs::path& tree, const std::string& version, const std::string& build)
{
    fs::create_directories(tree / "bin");
    fs::create_directories(tree / "share" / "panefit");
    fs::create_directories(tree / "share" / "applications");
    ASSERT_EQ(run("strip -o " + quoted(tree / "bin" / "panefit") + " " + quoted(PANEFIT_TEST_PROGRAM)), 0);
    fs::copy_file(fs::path(PANEFIT_SOURCE_DIR) / "data" / "com.marrowkit.panefit.desktop",
                  tree / "share" / "applications" / "com.marrowkit.panefit.desktop");
    std::ofstream(tree / "share" / "panefit" / "info.json")
        << "{\"build\": \"" << build << "\", \"version\": \"" << version << "\"}\n";
}

class UpdateEndToEnd : public ::testing::Test {
protected:
    testing::TempHome home;
    fs::path runtime = home.path() / "run";
    fs::path dataFolder = home.dataHome() / "Panefit";
    fs::path root = home.path() / ".local" / "opt" / "Panefit";
    fs::path served = home.path() / "served";
    std::unique_ptr<XSession> session;
    std::unique_ptr<PanefitProcesses> panefit;
    pid_t server = -1;
    std::vector<pid_t> adopted; // the relaunched copy is not our child, but ours to end

    void SetUp() override
    {
        session = std::make_unique<XSession>(home.path() / "x", 1920, 1080,
                                             std::vector<MonitorSpec>{{"Main", 0, 0, 1920, 1080, true}}, true,
                                             SessionFolders::under(home.path(), home.dataHome()));
        ASSERT_EQ(session->error(), "");
        panefit = std::make_unique<PanefitProcesses>(home.path() / "logs");
    }
    void TearDown() override
    {
        for (pid_t pid : adopted)
            ::kill(pid, SIGKILL);
        if (server > 0) {
            ::kill(server, SIGTERM);
            ::waitpid(server, nullptr, 0);
        }
        panefit.reset();
        session.reset();
    }

    // python3's web server on a free loopback port, serving `served`; its port.
    int serve()
    {
        fs::create_directories(served);
        const fs::path log = home.path() / "server.log";
        server = ::fork();
        if (server == 0) {
            std::freopen(log.c_str(), "w", stdout);
            std::freopen(log.c_str(), "a", stderr);
            ::execlp("python3", "python3", "-u", "-m", "http.server", "--bind", "127.0.0.1", "--directory",
                     served.c_str(), "0", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int port = 0;
        waitFor(
            [&] {
                const std::string text = readFile(log);
                const auto at = text.find(" port ");
                if (at == std::string::npos)
                    return false;
                port = std::atoi(text.c_str() + at + 6);
                return port > 0;
            },
            10s);
        return port;
    }

    std::map<std::string, std::string> environment(const std::string& feed) const
    {
        // The session's own display, bus and folders (PanefitProcesses drops the caller's).
        std::map<std::string, std::string> env = session->variables();
        env["PANEFIT_UPDATE_TEST_FEED"] = feed;
        env["PANEFIT_UPDATE_TEST_INSTALL"] = "1";
        return env;
    }
};

TEST_F(UpdateEndToEnd, APerUserCopyInstallsASignedNewerVersionAndRelaunchesIntoIt)
{
    const fs::path scripts = fs::path(PANEFIT_SOURCE_DIR) / "scripts";
    makeTree(home.path() / "tree-1", "0.1.0", "1");
    ASSERT_EQ(run("HOME=" + quoted(home.path()) + " XDG_DATA_HOME= " + quoted(scripts / "install-user.sh") +
                  " --tree " + quoted(home.path() / "tree-1") + " >/dev/null"),
              0);
    ASSERT_EQ(fs::read_symlink(root / "current"), fs::path("versions/1"));

    makeTree(home.path() / "tree-2", "0.2.0", "2");
    ASSERT_EQ(run(quoted(scripts / "make-update.sh") + " --tree " + quoted(home.path() / "tree-2") + " --key " +
                  quoted(PANEFIT_TEST_UPDATE_KEY_FILE) + " --url Panefit-0.2.0.tar.xz --out " + quoted(served) +
                  " >/dev/null"),
              0);
    std::ofstream(served / "feed.xml")
        << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<rss version=\"2.0\" xmlns:sparkle=\"https://panefit.invalid/xml-namespaces/update\"><channel>\n"
        << readFile(served / "Panefit-0.2.0.item.xml") << "</channel></rss>\n";
    const int port = serve();
    ASSERT_GT(port, 0);

    // The old version, started the way the desktop starts it, with the Layouts pane open.
    panefit->setProgram(home.path() / ".local" / "bin" / "panefit");
    const std::string feed = "http://127.0.0.1:" + std::to_string(port) + "/feed.xml";
    const pid_t old = panefit->start({"--pane", "layouts"}, environment(feed));
    ASSERT_GT(old, 0);
    ASSERT_TRUE(waitForDiagnostic(dataFolder, "update-installed: relaunched=true", 60s))
        << panefit->output(old) << readFile(dataFolder / "diagnostics.jsonl") << readFile(home.path() / "server.log");
    ASSERT_EQ(panefit->waitForExit(old, 20s), 0) << panefit->output(old);

    const fs::path newProgram = root / "versions" / "2" / "bin" / "panefit";
    std::vector<pid_t> running;
    ASSERT_TRUE(waitFor([&] { return !(running = processesRunning(newProgram)).empty(); }, 10s));
    ASSERT_EQ(running.size(), 1u);
    adopted = running;
    const pid_t relaunched = running.front();
    EXPECT_EQ(fs::read_symlink(root / "current"), fs::path("versions/2"));

    // It was told to wait for the old copy, and it took over: it launched and a second start
    // forwards to it.
    const std::string environ = readFile("/proc/" + std::to_string(relaunched) + "/environ");
    EXPECT_NE(environ.find("PANEFIT_WAIT_FOR_PID=" + std::to_string(old) + std::string(1, '\0')), std::string::npos);
    EXPECT_EQ(environ.find("PANEFIT_UPDATE_TEST_INSTALL="), std::string::npos);
    ASSERT_TRUE(waitFor(
        [&] {
            const auto lines = diagnostics(dataFolder);
            return std::count_if(lines.begin(), lines.end(),
                                 [](const std::string& l) { return l.rfind("launch: v", 0) == 0; }) == 2;
        },
        20s));
    // The pane open before the relaunch is open again.
    EXPECT_TRUE(waitForDiagnostic(dataFolder, "settings-resumed: layouts", 10s)) << readFile(dataFolder / "diagnostics.jsonl");
    // The old version was kept until the new one started, which removed it.
    EXPECT_TRUE(waitFor([&] { return !fs::exists(root / "versions" / "1"); }, 10s));
    const pid_t second = panefit->start({}, environment(feed));
    EXPECT_EQ(panefit->waitForExit(second, 20s), 0) << panefit->output(second);
    EXPECT_EQ(processesRunning(newProgram), std::vector<pid_t>{relaunched});
}

} // namespace
} // namespace panefit::e2e
