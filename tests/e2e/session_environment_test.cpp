// A session takes nothing from the caller's desktop: under a caller with a Wayland display, a bus
// that does not answer and a home elsewhere, its window manager (xfwm4 needs a bus to start) and
// its programs see the session's own display, bus and folders, and the bus ends with it.

#include "e2e/x_session.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <map>
#include <sys/stat.h>

namespace panefit::e2e {
namespace {

std::map<std::string, std::string> readEnvironment(const std::filesystem::path& file)
{
    std::map<std::string, std::string> env;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line, '\0')) {
        const auto eq = line.find('=');
        if (eq != std::string::npos)
            env[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return env;
}

TEST(SessionEnvironment, ASessionUnderADesktopCallerSeesOnlyItsOwnDisplayBusAndFolders)
{
    if (!XSession::installed("xfwm4"))
        GTEST_SKIP() << "xfwm4 is not installed";
    testing::TempHome home;
    // A caller in a desktop session: what a test run from a desktop terminal inherits.
    std::vector<std::string> caller = inheritedEnvironment();
    for (const auto& [name, value] : std::map<std::string, std::string>{
             {"DISPLAY", ":4242"},
             {"WAYLAND_DISPLAY", "wayland-7"},
             {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (home.path() / "no-bus").string()},
             {"XDG_SESSION_TYPE", "wayland"},
             {"XDG_CURRENT_DESKTOP", "KDE"},
             {"SESSION_MANAGER", "local/host:@/tmp/.ICE-unix/1"},
             {"XDG_RUNTIME_DIR", "/run/user/4242"},
             {"XDG_CONFIG_HOME", "/nonexistent/config"},
             {"QT_QPA_PLATFORM", "wayland"}})
        setVariable(caller, name, value);
    setVariable(caller, "HOME", home.path().string());
    setVariable(caller, "XDG_DATA_HOME", home.dataHome().string());
    ScopedEnvironment desktopCaller(caller);

    pid_t bus = -1;
    {
        XSession session(home.path() / "x", 1280, 800, {{"Only", 0, 0, 1280, 800, true}}, false,
                         SessionFolders::under(home.path(), home.dataHome()));
        ASSERT_EQ(session.error(), "");
        // xfwm4 ends at once without a session bus to reach xfconfd over.
        ASSERT_EQ(session.startWindowManager("xfwm4"), "");

        const auto file = home.path() / "environ";
        ASSERT_EQ(session.run({"sh", "-c", "cat /proc/self/environ > '" + file.string() + "'"}), 0);
        auto env = readEnvironment(file);
        EXPECT_EQ(env["DISPLAY"], session.display());
        EXPECT_EQ(env["DBUS_SESSION_BUS_ADDRESS"], session.busAddress());
        EXPECT_NE(session.busAddress().find(home.path().string()), std::string::npos) << session.busAddress();
        EXPECT_EQ(env["HOME"], home.path().string());
        EXPECT_EQ(env["XDG_CONFIG_HOME"], (home.path() / ".config").string());
        EXPECT_EQ(env["XDG_DATA_HOME"], home.dataHome().string());
        EXPECT_EQ(env["XDG_RUNTIME_DIR"], (home.path() / "run").string());
        for (const char* gone : {"WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP", "SESSION_MANAGER",
                                 "QT_QPA_PLATFORM"})
            EXPECT_FALSE(env.contains(gone)) << gone << "=" << env[gone];
        struct stat runtime {};
        ASSERT_EQ(::stat((home.path() / "run").c_str(), &runtime), 0);
        EXPECT_EQ(runtime.st_mode & 0777, 0700u);

        // The bus answers, on the session's address.
        EXPECT_EQ(session.run({"dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                               "/org/freedesktop/DBus", "org.freedesktop.DBus.GetId"}),
                  0);
        ASSERT_FALSE(session.busAddress().empty());
        bus = session.busPid();
        ASSERT_GT(bus, 0);
    }
    EXPECT_NE(::kill(bus, 0), 0) << "the session's bus outlived it";
}

} // namespace
} // namespace panefit::e2e
