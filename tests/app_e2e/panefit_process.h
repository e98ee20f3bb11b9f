#pragma once

// The real panefit program in a test: started with an environment of the test's choosing (a
// private home, runtime folder and X display, or no display at all), watched through its
// diagnostics log, and ended by the test that started it.

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace panefit::e2e {

class PanefitProcesses {
public:
    // `logFolder` takes each process's output. Ends every process still running when destroyed,
    // and fails the test then for each warning about a font in an output.
    explicit PanefitProcesses(std::filesystem::path logFolder);
    ~PanefitProcesses();
    PanefitProcesses(const PanefitProcesses&) = delete;
    PanefitProcesses& operator=(const PanefitProcesses&) = delete;

    // The program start() runs; the build's panefit unless a test sets another.
    void setProgram(std::filesystem::path program) { m_program = std::move(program); }

    // Starts panefit with the test process's environment, less whatever ties a process to the
    // caller's session (see session_environment.h), changed by `env` (an empty value removes the
    // variable).
    pid_t start(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& env = {});
    // Waits for the process to end; its exit status, or nothing when it still runs at the limit
    // (or ended by a signal: -signal).
    std::optional<int> waitForExit(pid_t pid, std::chrono::milliseconds limit);
    bool running(pid_t pid);
    void signal(pid_t pid, int sig);

    // Text of a process's output so far.
    std::string output(pid_t pid) const;

private:
    std::filesystem::path m_logs;
    std::map<pid_t, std::optional<int>> m_children; // exit status once reaped
    std::map<pid_t, std::filesystem::path> m_logFiles;
    int m_started = 0;
    std::filesystem::path m_program = PANEFIT_EXECUTABLE;
};

// The changes to start() that give a process exactly the environment `lines` (NAME=value): each of
// them, and every other variable of the test process removed.
std::map<std::string, std::string> exactEnvironment(const std::vector<std::string>& lines);

// The diagnostics lines of the data folder as "kind: detail", in file order.
std::vector<std::string> diagnostics(const std::filesystem::path& dataFolder);
// Waits until a line starting with `prefix` is there; whether it came within `limit`.
bool waitForDiagnostic(const std::filesystem::path& dataFolder, const std::string& prefix,
                       std::chrono::milliseconds limit);

} // namespace panefit::e2e
