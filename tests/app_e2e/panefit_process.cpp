/*
 * Starts programs with a composed environment and a log file each, follows them to their end, and
 * reads the diagnostics they leave in a data folder. start() enters the process id in two maps;
 * waitForExit() reaps the process and stores its status there. signal() and the destructor look at
 * that status first, because a reaped id may already belong to another process. The diagnostics
 * functions know nothing of the processes: they read the file afresh at each call, which is what
 * makes polling work.
 */
#include "panefit_process.h"

#include "e2e/session_environment.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Declared at global scope, since inside the namespace it would name a different variable.
extern char** environ;

namespace panefit::e2e {

using namespace std::chrono_literals;

PanefitProcesses::PanefitProcesses(std::filesystem::path logFolder) : m_logs(std::move(logFolder))
{
    // Opening a log in start() creates the file but not its folder.
    std::filesystem::create_directories(m_logs);
}

PanefitProcesses::~PanefitProcesses()
{
    // All are asked to end before any is waited for, so they shut down side by side.
    for (auto& [pid, status] : m_children) {
        if (!status)
            ::kill(pid, SIGTERM);
    }
    for (auto& [pid, status] : m_children) {
        if (!status && !waitForExit(pid, 5s)) {
            ::kill(pid, SIGKILL);
            // Reaps the killed process, so no zombie stays behind.
            waitForExit(pid, 5s);
        }
    }
    // Qt warns about a font when a size it was asked for came out wrong: the text it drew is not
    // the text the windows were made with, whichever test drove them.
    for (const auto& [pid, log] : m_logFiles) {
        std::istringstream lines(output(pid));
        for (std::string line; std::getline(lines, line);)
            if (line.starts_with("QFont::"))
                ADD_FAILURE() << "panefit warned about a font (" << log.filename().string() << "): " << line;
    }
}

pid_t PanefitProcesses::start(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& env)
{
    std::vector<std::string> environment;
    for (const std::string& entry : inheritedEnvironment()) {
        // A variable named in `env` is dropped here whatever its new value; the next loop adds it
        // back unless that is empty, which is how an empty value removes it.
        if (!env.contains(entry.substr(0, entry.find('='))))
            environment.push_back(entry);
    }
    for (const auto& [key, value] : env) {
        if (!value.empty())
            environment.push_back(key + "=" + value);
    }
    std::vector<std::string> argv{m_program.string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // These pointers borrow from the strings in `argv` and `environment`, so neither vector may
    // change before the spawn.
    std::vector<char*> args, envp;
    for (auto& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    for (auto& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    const std::string log = (m_logs / ("panefit-" + std::to_string(++m_started) + ".log")).string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Has to follow the opening of descriptor 1, so that errors land in the same log as the
    // output.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // A failed start returns -1 and is not recorded, so signal() never passes -1 to kill(), which
    // would address every process it may signal.
    if (pid > 0) {
        m_children[pid] = std::nullopt;
        m_logFiles[pid] = log;
    }
    return pid;
}

std::optional<int> PanefitProcesses::waitForExit(pid_t pid, std::chrono::milliseconds limit)
{
    auto it = m_children.find(pid);
    if (it == m_children.end())
        return std::nullopt;
    // A process can be reaped only once, so later calls answer from the stored status.
    if (it->second)
        return it->second;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            // An exit with 3 gives 3, an end by SIGTERM gives -15.
            it->second = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
            return it->second;
        }
        // Checked after waitpid, so a limit of zero still looks once, as running() needs.
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(10ms);
    }
}

bool PanefitProcesses::running(pid_t pid) { return !waitForExit(pid, 0ms); }

void PanefitProcesses::signal(pid_t pid, int sig)
{
    // contains() comes first because operator[] would add an unknown id to the map.
    if (m_children.contains(pid) && !m_children[pid])
        ::kill(pid, sig);
}

std::string PanefitProcesses::output(pid_t pid) const
{
    const auto it = m_logFiles.find(pid);
    if (it == m_logFiles.end())
        return {};
    std::ifstream in(it->second);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::map<std::string, std::string> exactEnvironment(const std::vector<std::string>& lines)
{
    std::map<std::string, std::string> env;
    // Every current variable is first marked for removal with an empty value, then `lines`
    // overwrites those to keep.
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        env[entry.substr(0, entry.find('='))] = "";
    }
    for (const std::string& line : lines) {
        // Only the first '=' divides: "A=b=c" sets A to "b=c".
        const auto eq = line.find('=');
        if (eq != std::string::npos)
            env[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return env;
}

std::vector<std::string> diagnostics(const std::filesystem::path& dataFolder)
{
    std::vector<std::string> lines;
    std::ifstream in(dataFolder / "diagnostics.jsonl");
    std::string line;
    while (std::getline(in, line)) {
        // With exceptions off, a line still being written parses to a discarded value, which is no
        // object and is skipped until a later read.
        const auto j = nlohmann::json::parse(line, nullptr, false);
        if (j.is_object() && j.contains("kind") && j.contains("detail"))
            lines.push_back(j["kind"].get<std::string>() + ": " + j["detail"].get<std::string>());
    }
    return lines;
}

bool waitForDiagnostic(const std::filesystem::path& dataFolder, const std::string& prefix,
                       std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
        // The whole file is searched each time, so a line from before the call counts as well.
        for (const std::string& line : diagnostics(dataFolder)) {
            if (line.starts_with(prefix))
                return true;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
}

} // namespace panefit::e2e
