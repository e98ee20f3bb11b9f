#pragma once

// Child processes of an end-to-end test: started in process groups of their own, ended with
// everything they started, and never a process that is no longer ours.

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace panefit::e2e {

// Starts a program (looked up on PATH) with the environment `env` (NAME=value lines), standard
// input from /dev/null and its output appended to `log`, in a process group of its own so that what
// it starts (a terminal's shell) goes with it; `keepFd` is passed on as descriptor `keepAs`.
// -1 when it could not start.
pid_t spawnProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& log,
                   int keepFd = -1, int keepAs = -1);

// Ends a child of this process and its process group: TERM, and KILL when it has not ended after
// 3 s. Only while it is still ours and running, so that a pid already collected (and perhaps reused
// by another program) is never signalled.
void endChild(pid_t pid);

// Reads what a child writes to the pipe `fd` until its first line ends (a server reporting its
// display or address) or `deadline` passes; the line, without its newline, or nothing. Closes `fd`.
std::optional<std::string> readFirstLine(int fd, std::chrono::steady_clock::time_point deadline);

// Whether a program is found on PATH.
bool onPath(const std::string& program);

} // namespace panefit::e2e
