/*
 * Checks the one-line complaint that unreachableDisplay makes from the facts of a session. Each
 * row passes made-up facts and compares the whole text, where an empty string means there is
 * nothing to complain about. The Wayland rows name sockets in a temporary runtime folder, and only
 * one of them is really there and listening.
 */
#include "app/desktop_backend.h"
#include "support/temp_home.h"

#include <gmock/gmock.h>

#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace panefit::testing {
namespace {

TEST(DisplayCheckTest, AnUnreachableDisplayIsNamedInOneLine)
{
    TempHome home;
    // A listening socket stands in for a Wayland compositor.
    const int compositor = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, (home.path() / "wayland-test").c_str());
    ASSERT_EQ(::bind(compositor, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    // Nobody accepts here: a connect to a Unix stream socket completes once it is in this backlog,
    // so listening is enough.
    ASSERT_EQ(::listen(compositor, 4), 0);
    const std::string runtime = home.path().string();
    const std::string hint = " — start Panefit inside an X11 or Plasma Wayland session";

    const auto session = [&](std::string display, std::string qtPlatform, std::string waylandDisplay = {},
                             std::string sessionType = {}) {
        SessionFacts facts;
        facts.display = std::move(display);
        facts.qtPlatform = std::move(qtPlatform);
        facts.waylandDisplay = std::move(waylandDisplay);
        facts.sessionType = std::move(sessionType);
        facts.runtimeFolder = runtime;
        return facts;
    };
    // The dead display :987 counts when Qt is told xcb, but not when a live compositor is named or
    // when offscreen follows xcb in the list.
    const struct {
        const char* name;
        SessionFacts facts;
        std::string expected;
    } rows[] = {
        {"no server at the display", session(":987", ""), "cannot open display :987" + hint},
        {"no display at all", session("", ""), "cannot open display (DISPLAY is not set)" + hint},
        {"told to use X11", session(":987", "xcb"), "cannot open display :987" + hint},
        {"a Wayland compositor", session(":987", "", "wayland-test"), ""},
        {"a Wayland session without its compositor", session("", "", "wayland-gone", "wayland"),
         "cannot open display wayland-gone" + hint},
        {"a platform without a display", session("", "offscreen"), ""},
        {"a list Qt tries in turn", session(":987", "xcb;offscreen"), ""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(unreachableDisplay(row.facts), row.expected) << row.name;
    ::close(compositor);
}

} // namespace
} // namespace panefit::testing
