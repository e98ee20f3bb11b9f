// What starting Panefit costs, beside the least a tray program with one global shortcut costs
// (bench/bare_tray_app.cpp), both on one private Xvfb with openbox and an XEmbed tray, in one run:
//   - start: from exec to the end of the launch sequence (Panefit's "launch" diagnostics line; the
//     peer's "ready" on its first event-loop turn), over several everyday starts after a first one;
//   - resident memory two seconds after the start;
//   - wake-ups while idle: context switches of all the process's threads over an idle period.
//
//   startup_bench [starts] [idle seconds]      (5 starts and 60 s by default)

#include "e2e/x_session.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double ms(SteadyClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Child {
    pid_t pid = -1;
    int out = -1; // read end of its standard output
};

// Starts `argv` with the environment changed by `env`; its standard output comes through a pipe,
// its errors go to the file `errors`.
Child spawn(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
            const fs::path& errors)
{
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        if (!env.contains(entry.substr(0, entry.find('='))))
            environment.push_back(entry);
    }
    for (const auto& [key, value] : env)
        environment.push_back(key + "=" + value);
    std::vector<char*> args, envp;
    std::vector<std::string> argvCopy = argv;
    for (auto& a : argvCopy)
        args.push_back(a.data());
    args.push_back(nullptr);
    for (auto& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    Child child;
    if (posix_spawn(&child.pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0)
        child.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    child.out = pipeFds[0];
    return child;
}

void end(Child& child)
{
    if (child.pid > 0) {
        ::kill(child.pid, SIGTERM);
        const auto deadline = SteadyClock::now() + 5s;
        int status = 0;
        while (::waitpid(child.pid, &status, WNOHANG) == 0) {
            if (SteadyClock::now() > deadline) {
                ::kill(child.pid, SIGKILL);
                ::waitpid(child.pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(5ms);
        }
    }
    if (child.out >= 0)
        ::close(child.out);
    child = {};
}

// Waits until `done` holds, checking every half millisecond; false after `limit`.
template <typename Done>
bool waitFor(Done done, std::chrono::milliseconds limit)
{
    const auto deadline = SteadyClock::now() + limit;
    while (!done()) {
        if (SteadyClock::now() > deadline)
            return false;
        std::this_thread::sleep_for(500us);
    }
    return true;
}

int occurrences(const fs::path& file, const std::string& text)
{
    std::ifstream in(file);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string all = buffer.str();
    int n = 0;
    for (auto at = all.find(text); at != std::string::npos; at = all.find(text, at + text.size()))
        ++n;
    return n;
}

bool saidReady(int fd)
{
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0)
        return false;
    char buffer[64];
    const ssize_t n = ::read(fd, buffer, sizeof(buffer));
    return n > 0 && std::string(buffer, static_cast<std::size_t>(n)).find("ready") != std::string::npos;
}

// A field of /proc/<pid>/status or /proc/<pid>/task/<tid>/status, as a number.
long statusField(const fs::path& file, const std::string& field)
{
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field + ":", 0) == 0)
            return std::strtol(line.c_str() + field.size() + 1, nullptr, 10);
    return -1;
}

double residentMiB(pid_t pid) { return statusField("/proc/" + std::to_string(pid) + "/status", "VmRSS") / 1024.0; }

// Context switches of every thread of the process: each is the thread going to sleep or being
// woken, so their growth over an idle period counts its wake-ups.
long contextSwitches(pid_t pid)
{
    long total = 0;
    std::error_code error;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        total += std::max(0L, statusField(task.path() / "status", "voluntary_ctxt_switches"));
        total += std::max(0L, statusField(task.path() / "status", "nonvoluntary_ctxt_switches"));
    }
    return total;
}

int threads(pid_t pid) { return static_cast<int>(statusField("/proc/" + std::to_string(pid) + "/status", "Threads")); }

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

struct Measured {
    double firstMs = 0;
    std::vector<double> startMs;
    double rssMiB = 0;
};

} // namespace

int main(int argc, char** argv)
{
    const int starts = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int idleSeconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 60;

    std::string pattern = (fs::temp_directory_path() / "panefit-startup-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        return 1;
    const fs::path base = pattern;
    struct RemoveBase {
        fs::path path;
        ~RemoveBase()
        {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    } removeBase{base};

    int status = 0;
    {
        panefit::e2e::XSession session(base / "x", 1920, 1080, {{"Screen", 0, 0, 1920, 1080, true}});
        if (!session.error().empty()) {
            std::fprintf(stderr, "startup_bench: %s\n", session.error().c_str());
            return 1;
        }
        session.spawn({"trayer", "--edge", "bottom", "--align", "right", "--widthtype", "request", "--height", "24",
                       "--SetDockType", "true", "--SetPartialStrut", "true"},
                      "trayer");
        std::this_thread::sleep_for(500ms); // the tray takes its selection

        // Each program has a home of its own (data, settings, runtime folder) for all its starts;
        // the first start, which sets up its folders, is reported apart. No session bus, so
        // neither program waits on one.
        auto environmentFor = [&](const std::string& name) {
            const fs::path home = base / name;
            fs::create_directories(home / "data" / "Panefit");
            fs::create_directories(home / "run");
            fs::permissions(home / "run", fs::perms::owner_all, fs::perm_options::replace);
            // An everyday start: the tour was seen long ago.
            std::ofstream(home / "data" / "Panefit" / "settings.json") << R"({"onboardingCompleted": true})";
            return std::pair{home, std::map<std::string, std::string>{
                                       {"DISPLAY", session.display()},
                                       {"HOME", home.string()},
                                       {"XDG_DATA_HOME", (home / "data").string()},
                                       {"XDG_CONFIG_HOME", (home / "config").string()},
                                       {"XDG_RUNTIME_DIR", (home / "run").string()},
                                       {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (home / "no-bus").string()},
                                       {"QT_QPA_PLATFORM", "xcb"}}};
        };
        const auto [panefitHome, panefitEnv] = environmentFor("panefit");
        const auto [bareHome, bareEnv] = environmentFor("bare");
        const fs::path diagnostics = panefitHome / "data" / "Panefit" / "diagnostics.jsonl";

        // Starts one program, waits for its start to finish, and leaves it running in `child`.
        using Start = std::function<std::optional<double>(Child&)>;
        Start startPanefit = [&](Child& child) -> std::optional<double> {
            const std::string launched = R"("kind":"launch","detail":"v)";
            const int before = occurrences(diagnostics, launched);
            const auto begin = SteadyClock::now();
            child = spawn({PANEFIT_EXECUTABLE}, panefitEnv, panefitHome / "errors.txt");
            if (child.pid < 0 || !waitFor([&] { return occurrences(diagnostics, launched) > before; }, 30s))
                return std::nullopt;
            return ms(SteadyClock::now() - begin);
        };
        Start startBare = [&](Child& child) -> std::optional<double> {
            const auto begin = SteadyClock::now();
            child = spawn({BARE_TRAY_APP}, bareEnv, bareHome / "errors.txt");
            if (child.pid < 0 || !waitFor([&] { return saidReady(child.out); }, 30s))
                return std::nullopt;
            return ms(SteadyClock::now() - begin);
        };

        Measured panefit, bare;
        Child panefitIdle, bareIdle;
        // Alternating starts, so both see the same machine; the last of each stays for the idle part.
        for (int i = 0; i <= starts && status == 0; ++i) {
            for (auto [start, measured, idle] : {std::tuple{&startPanefit, &panefit, &panefitIdle},
                                                 std::tuple{&startBare, &bare, &bareIdle}}) {
                Child child;
                const auto took = (*start)(child);
                if (!took) {
                    std::fprintf(stderr, "startup_bench: a start did not finish; its errors:\n");
                    [[maybe_unused]] const int shown =
                        std::system(("cat " + (base / "*" / "errors.txt").string() + " >&2").c_str());
                    end(child);
                    status = 1;
                    break;
                }
                if (i == 0)
                    measured->firstMs = *took;
                else
                    measured->startMs.push_back(*took);
                if (i == starts)
                    *idle = child;
                else
                    end(child);
            }
        }

        if (status == 0) {
            std::this_thread::sleep_for(2s);
            panefit.rssMiB = residentMiB(panefitIdle.pid);
            bare.rssMiB = residentMiB(bareIdle.pid);
            const long panefitBefore = contextSwitches(panefitIdle.pid), bareBefore = contextSwitches(bareIdle.pid);
            std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
            const long panefitWakeups = contextSwitches(panefitIdle.pid) - panefitBefore;
            const long bareWakeups = contextSwitches(bareIdle.pid) - bareBefore;

            const double ps = median(panefit.startMs), bs = median(bare.startMs);
            std::printf("startup_bench on a private Xvfb with openbox and an XEmbed tray, %d starts each\n\n", starts);
            std::printf("%-30s %12s %12s %8s\n", "", "Panefit", "bare tray", "ratio");
            std::printf("%-30s %9.1f ms %9.1f ms %7.2fx   (target <= 1.5x)\n", "start, median", ps, bs, ps / bs);
            std::printf("%-30s %9.1f ms %9.1f ms\n", "first start (sets folders up)", panefit.firstMs, bare.firstMs);
            std::printf("%-30s %9.1f ms %9.1f ms\n", "start, fastest", *std::min_element(panefit.startMs.begin(), panefit.startMs.end()),
                        *std::min_element(bare.startMs.begin(), bare.startMs.end()));
            std::printf("%-30s %8.1f MiB %8.1f MiB %7.2fx   (target <= 1.3x)\n", "resident memory after 2 s",
                        panefit.rssMiB, bare.rssMiB, panefit.rssMiB / bare.rssMiB);
            std::printf("%-30s %12ld %12ld            (over %d s idle)\n", "wake-ups (context switches)",
                        panefitWakeups, bareWakeups, idleSeconds);
            std::printf("%-30s %12d %12d\n", "threads", threads(panefitIdle.pid), threads(bareIdle.pid));
        }
        end(panefitIdle);
        end(bareIdle);
    }
    return status;
}
