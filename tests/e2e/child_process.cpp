/*
 * Starts child processes, reads a first line from a pipe and ends children again. spawnProcess
 * makes the child the leader of a new process group, so the group's id equals its pid; endChild
 * tests for that equality before it signals the whole group. Failures come back as values, a pid
 * of -1 or an empty optional, and nothing here throws on purpose.
 */
#include "e2e/child_process.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace panefit::e2e {

pid_t spawnProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& log,
                   int keepFd, int keepAs)
{
    std::vector<char*> args, envp;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    // Both arrays must end in a null pointer. Their entries point into the caller's strings, which
    // outlive the spawn call.
    args.push_back(nullptr);
    for (const auto& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    // The actions run in the order they were added, so descriptor 1 is already the log when 2
    // becomes a copy of it.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (keepFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, keepFd, keepAs);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], &actions, &attr, args.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    return pid;
}

void endChild(pid_t pid)
{
    int status = 0;
    // With WNOHANG, 0 means a child that is still running; its pid means it was collected just
    // now, and -1 that it is no child of ours.
    if (pid <= 0 || waitpid(pid, &status, WNOHANG) != 0)
        return; // gone already, or not (any more) our child
    const bool group = getpgid(pid) == pid;
    if (group)
        kill(-pid, SIGTERM); // its process group: a terminal's shell goes with it
    kill(pid, SIGTERM);
    // A program that hangs in its own TERM handler (fluxbox can) is killed after a while.
    for (int i = 0; i < 300; ++i) {
        if (waitpid(pid, &status, WNOHANG) != 0)
            return;
        usleep(10000);
    }
    if (group)
        kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
    // SIGKILL cannot be caught, so this blocking wait collects the child and leaves no zombie.
    waitpid(pid, &status, 0);
}

std::optional<std::string> readFirstLine(int fd, std::chrono::steady_clock::time_point deadline)
{
    std::string text;
    while (text.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        // Waiting in slices of 100 ms lets the loop look at the deadline again while the child is
        // silent.
        if (poll(&p, 1, 100) > 0) {
            char buffer[256];
            ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            text.append(buffer, static_cast<std::size_t>(n));
        }
    }
    close(fd);
    auto end = text.find('\n');
    if (end == std::string::npos)
        return std::nullopt;
    return text.substr(0, end);
}

bool onPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string rest = path ? path : "/usr/bin:/bin";
    // The bound is <= so that an empty last entry is tried too. For "/a:" the starts are 0 and 3,
    // and the second gives an empty folder, which makes the candidate relative to the current
    // directory.
    for (std::size_t start = 0; start <= rest.size();) {
        auto end = rest.find(':', start);
        if (end == std::string::npos)
            end = rest.size();
        std::filesystem::path candidate = std::filesystem::path(rest.substr(start, end - start)) / program;
        if (access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace panefit::e2e
