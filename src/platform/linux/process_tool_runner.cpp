/*
 * Starts a program with its output discarded, blocks until it ends and reports whether it started
 * and its exit status.
 */
#include "platform/linux/process_tool_runner.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace panefit::os {

ToolResult ProcessToolRunner::run(const std::string& executable, const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(executable.c_str()));
    for (const auto& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    // The argument array must end in a null pointer; the others point into the caller's strings,
    // which outlive the call.
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // Looks the name up in PATH and returns the error number directly rather than through errno.
    int rc = posix_spawnp(&pid, executable.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return {};

    int status = 0;
    // A signal can interrupt the wait, which is then simply repeated.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return {true, -1};
    }
    // A child ended by a signal has no exit status and reports -1.
    return {true, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

} // namespace panefit::os
