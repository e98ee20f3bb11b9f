#include "platform/kwin/agent_link.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace panefit::kwin {
namespace {

TEST(AgentLeftovers, ARunKilledButNotYetCollectedHasEnded)
{
    std::string ourName;
    std::getline(std::ifstream("/proc/self/comm"), ourName);
    ASSERT_FALSE(ourName.empty());

    const pid_t run = ::fork();
    ASSERT_GE(run, 0);
    if (run == 0) {
        ::pause();
        ::_exit(0);
    }
    EXPECT_TRUE(liveRunOfOurs(run, ourName));
    EXPECT_FALSE(liveRunOfOurs(run, ourName + "-other")) << "a pid another program has since";

    // Killed, and left uncollected by its parent: a zombie, as a run killed under a session
    // whose parent has not waited for it yet.
    ASSERT_EQ(::kill(run, SIGKILL), 0);
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(run), &info, WEXITED | WNOWAIT), 0);
    EXPECT_FALSE(liveRunOfOurs(run, ourName));

    ASSERT_EQ(::waitpid(run, nullptr, 0), run);
    EXPECT_FALSE(liveRunOfOurs(run, ourName)) << "collected";
}

} // namespace
} // namespace panefit::kwin
