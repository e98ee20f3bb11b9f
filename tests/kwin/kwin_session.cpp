/*
 * Runs a private KWin Wayland session for tests: a temporary folder, a D-Bus daemon, a virtual
 * KWin and, if asked for, Xwayland. start() has to succeed before the rest is of use; it builds
 * these in order under one deadline, and the destructor takes them down in roughly the reverse
 * order. Window queries run small scripts inside KWin whose answers come back through KWin's log,
 * while other queries are plain D-Bus calls. Key presses and screenshots go through helper
 * programs that KWin admits by desktop entries written before it starts. Methods that return a
 * string give an empty one on success and the reason otherwise, except the few that return text
 * they were asked for.
 */
#include "kwin/kwin_session.h"

#include "e2e/child_process.h"
#include "e2e/session_environment.h"

#include <nlohmann/json.hpp>
#include <systemd/sd-bus.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <linux/input-event-codes.h>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

#ifndef PANEFIT_KWIN_FAKE_INPUT
#define PANEFIT_KWIN_FAKE_INPUT ""
#endif
#ifndef PANEFIT_KWIN_SCREENSHOT
#define PANEFIT_KWIN_SCREENSHOT ""
#endif

namespace panefit::kwintest {

namespace {

using e2e::endChild;
using e2e::endingWithUs;
using e2e::inheritedEnvironment;
using e2e::removeVariable;
using e2e::onPath;
using e2e::readFirstLine;
using e2e::spawnProcess;

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const char* const kwinBinary = "/usr/bin/kwin_wayland";
const char* const fakeInputBinary = PANEFIT_KWIN_FAKE_INPUT;
const char* const screenshotBinary = PANEFIT_KWIN_SCREENSHOT;
// How long one D-Bus call to KWin may take before the session gives up on it.
constexpr std::uint64_t callTimeoutMicroseconds = 5'000'000;

// Waits for a child's exit up to `limit`; its exit status, or -1 when it did not end in time (it
// is then ended) or ended by a signal.
int waitExit(pid_t pid, std::chrono::milliseconds limit)
{
    // waitpid has no time limit of its own, so the child is polled without blocking every 2 ms.
    auto deadline = Clock::now() + limit;
    int status = 0;
    while (Clock::now() < deadline) {
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        // An error means that there is no such child to wait for, so there is nothing to end
        // either.
        if (r < 0)
            return -1;
        std::this_thread::sleep_for(2ms);
    }
    endChild(pid);
    return -1;
}

// A null or empty path counts as not executable and never reaches access().
bool executable(const char* path) { return path && *path && access(path, X_OK) == 0; }

// Returns the text from byte `from` to the end, or nothing if the file cannot be opened. It reads
// the stream to its end instead of asking for a size, because files in /proc report a size of 0.
std::string readFile(const std::filesystem::path& path, std::uintmax_t from = 0)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    in.seekg(static_cast<std::streamoff>(from));
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A missing file counts as 0 bytes. Callers note this size before an action and later read from
// it, so a log that does not exist yet is then read from its start.
std::uintmax_t fileSize(const std::filesystem::path& path)
{
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    return ec ? 0 : size;
}

// The display (":N") of the Xwayland that KWin started as its child; empty while there is none.
std::string xwaylandDisplayOf(pid_t kwin)
{
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        // Only the folders in /proc with purely numeric names are processes.
        if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
            continue;
        std::string stat = readFile(entry.path() / "stat");
        // The program name stands in parentheses and may itself contain some, so the last closing
        // one is taken. For "812 (Xwayland) S 790" the name is Xwayland, the state S and the
        // parent 790.
        auto close = stat.rfind(')');
        auto open = stat.find('(');
        if (close == std::string::npos || open == std::string::npos || stat.substr(open + 1, close - open - 1) != "Xwayland")
            continue;
        std::istringstream rest(stat.substr(close + 1));
        std::string state;
        pid_t parent = 0;
        rest >> state >> parent;
        // Another Xwayland may be running on the machine, for instance the desktop the tests are
        // started from; only a direct child of this KWin counts.
        if (parent != kwin)
            continue;
        std::string cmdline = readFile(entry.path() / "cmdline");
        // The arguments in cmdline are separated by NUL bytes; each step moves to just after the
        // next one.
        for (std::size_t at = 0; at < cmdline.size(); at = cmdline.find('\0', at) + 1) {
            std::string arg = cmdline.substr(at, cmdline.find('\0', at) - at);
            if (arg.size() > 1 && arg[0] == ':' && std::all_of(arg.begin() + 1, arg.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
                return arg;
            // Without a further NUL the loop's own step would compute npos + 1, which is 0, and
            // start again from the first argument.
            if (cmdline.find('\0', at) == std::string::npos)
                break;
        }
    }
    return {};
}

// Holds the answer and error of one sd-bus call and frees both at the end of the scope. Strings
// read from the message point into it, so they must be copied before this object goes.
struct BusReply {
    sd_bus_message* message = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    ~BusReply()
    {
        sd_bus_message_unref(message);
        sd_bus_error_free(&error);
    }
};

// The evdev key of a character on a US keyboard, and whether it needs shift.
struct TypedKey {
    int code = 0;
    bool shift = false;
};

std::optional<TypedKey> keyFor(char c)
{
    // Key codes follow the rows of the keyboard and not the alphabet, so letters need a table: 'c'
    // - 'a' is 2, which picks KEY_C.
    static const int letters[] = {KEY_A, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I,
                                  KEY_J, KEY_K, KEY_L, KEY_M, KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R,
                                  KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z};
    // KEY_0 comes after KEY_9 on the keyboard, so digits cannot be computed from KEY_0 either.
    static const int digits[] = {KEY_0, KEY_1, KEY_2, KEY_3, KEY_4, KEY_5, KEY_6, KEY_7, KEY_8, KEY_9};
    if (c >= 'a' && c <= 'z')
        return TypedKey{letters[c - 'a'], false};
    if (c >= 'A' && c <= 'Z')
        return TypedKey{letters[c - 'A'], true};
    if (c >= '0' && c <= '9')
        return TypedKey{digits[c - '0'], false};
    switch (c) {
    case ' ': return TypedKey{KEY_SPACE, false};
    case '\n': return TypedKey{KEY_ENTER, false};
    case '.': return TypedKey{KEY_DOT, false};
    case ',': return TypedKey{KEY_COMMA, false};
    case '/': return TypedKey{KEY_SLASH, false};
    case '-': return TypedKey{KEY_MINUS, false};
    case '=': return TypedKey{KEY_EQUAL, false};
    case ';': return TypedKey{KEY_SEMICOLON, false};
    case '\'': return TypedKey{KEY_APOSTROPHE, false};
    case '_': return TypedKey{KEY_MINUS, true};
    // Callers have to treat this as a refusal; typeText() then sends nothing at all.
    default: return std::nullopt;
    }
}

// The probe: lists KWin's windows.
const char* const windowsProbe = R"(
    var out = [];
    var list = workspace.clientList();
    var active = workspace.activeClient;
    for (var i = 0; i < list.length; ++i) {
        var c = list[i];
        var g = c.frameGeometry;
        out.push({uuid: c.internalId.toString(), pid: c.pid, resourceClass: String(c.resourceClass),
                  caption: String(c.caption), x: g.x, y: g.y, width: g.width, height: g.height,
                  normal: c.normalWindow, active: c === active, minimized: c.minimized,
                  stackingOrder: c.stackingOrder, desktopFileName: String(c.desktopFileName)});
    }
    return out;
)";

} // namespace

KWinSession::KWinSession() = default;

// The order matters: the clients end while KWin still runs, our bus connection closes before KWin
// and the daemon go, and the folder with their logs and sockets is removed last.
KWinSession::~KWinSession()
{
    if (m_keyStreamFd >= 0)
        ::close(m_keyStreamFd);
    endChild(m_keyStream);
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it)
        endChild(*it);
    if (m_bus)
        sd_bus_flush_close_unref(m_bus);
    endChild(m_kwin); // and Xwayland, in its process group
    m_busDaemon.reset();
    if (!m_dir.empty()) {
        // With an error code, a file that cannot be removed does not throw out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
}

// Names the first thing the session cannot do without, or returns an empty string. The screenshot
// tool is not among them, since only screenshot() needs it and checks for it there.
std::string KWinSession::missingPrerequisite()
{
    if (!executable(kwinBinary))
        return std::string(kwinBinary) + " is not installed (Debian package kwin-wayland)";
    if (!onPath("dbus-daemon"))
        return "dbus-daemon is not installed (Debian package dbus-daemon)";
    if (!executable(fakeInputBinary))
        return std::string("the fake-input client is missing: ") + fakeInputBinary;
    return {};
}

std::string KWinSession::logTail(std::size_t lines) const
{
    // The search goes back over one newline more than the lines wanted, because the log's last
    // line ends in one. For "a\nb\nc\n" and 2 lines it stops at the newline after a, and "b\nc\n"
    // is returned.
    std::string text = readFile(kwinLog());
    std::size_t at = text.size();
    for (std::size_t n = 0; n <= lines && at > 0; ++n)
        at = text.rfind('\n', at - 1);
    return at == std::string::npos ? text : text.substr(at + 1);
}

std::string KWinSession::failureText(const std::string& what) const
{
    std::string tail = logTail();
    return what + (tail.empty() ? std::string() : "; the end of KWin's log:\n" + tail);
}

// waitpid gives 0 while the child runs. The first call after its end collects it, and later calls
// get an error, so the answer stays false.
bool KWinSession::kwinRunning()
{
    int status = 0;
    return m_kwin > 0 && waitpid(m_kwin, &status, WNOHANG) == 0;
}

KWinSession::StartResult KWinSession::start(const Options& options)
{
    using Outcome = StartResult::Outcome;
    if (m_started)
        return {Outcome::failed, "the session was started already"};
    // Set before any work, so that a session that was skipped or failed cannot be started a second
    // time over half-made state.
    m_started = true;
    // A missing program makes the outcome skipped and not failed, so a test can tell a machine
    // without KWin from a broken session.
    if (std::string missing = missingPrerequisite(); !missing.empty())
        return {Outcome::skipped, missing};
    // One deadline covers the bus, KWin and Xwayland together; time spent on one is lost to the
    // next.
    const auto deadline = Clock::now() + 30s;

    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/panefit-kwin-XXXXXX";
    if (!mkdtemp(pattern))
        return {Outcome::failed, std::string("no temporary folder: ") + std::strerror(errno)};
    m_dir = pattern;
    std::error_code made;
    // The folders have to exist before the entries and the configuration are written into them
    // below.
    std::filesystem::create_directories(dataHome() / "applications", made);
    if (made || !folders().create())
        return {Outcome::failed, "could not make the session's folders under " + m_dir.string()};

    // KWin offers its fake-input protocol only to a program a desktop entry names with the
    // interface; it compares the entry's Exec, resolved, with the client's /proc/PID/exe.
    std::error_code ec;
    std::filesystem::path fakeInput = std::filesystem::canonical(fakeInputBinary, ec);
    std::ofstream(dataHome() / "applications" / "panefit-test-fake-input.desktop")
        << "[Desktop Entry]\nType=Application\nName=Panefit test keys\nExec=\"" << fakeInput.string()
        << "\"\nX-KDE-Wayland-Interfaces=org_kde_kwin_fake_input\n";

    // The same for the screenshot tool and KWin's screenshot interface.
    if (executable(screenshotBinary))
        std::ofstream(dataHome() / "applications" / "panefit-test-screenshot.desktop")
            << "[Desktop Entry]\nType=Application\nName=Panefit test screenshots\nExec=\""
            << std::filesystem::canonical(screenshotBinary, ec).string()
            << "\"\nX-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2\n";

    // Written before KWin is started so that it finds the settings when it first reads its
    // configuration.
    if (!options.kwinrc.empty())
        std::ofstream(configHome() / "kwinrc") << options.kwinrc;

    // The installed kwin_wayland carries a file capability, which a process in a test's
    // environment may not take on; a copy carries none.
    std::filesystem::path kwin = m_dir / "kwin_wayland";
    if (!std::filesystem::copy_file(kwinBinary, kwin, ec))
        return {Outcome::failed, "could not copy " + std::string(kwinBinary) + ": " + ec.message()};

    // This list serves the bus daemon first and then, with the bus address added, KWin itself;
    // both get the session's own folders.
    std::vector<std::string> env = inheritedEnvironment();
    folders().setIn(env);

    // The bus: the session's own, beside KWin.
    m_busDaemon = std::make_unique<e2e::SessionBus>(m_dir, env, m_dir / "dbus.log", deadline);
    if (!m_busDaemon->error().empty())
        return {Outcome::failed, m_busDaemon->error()};
    m_busAddress = m_busDaemon->address();

    // The address and the client role have to be set before the connection starts. As a bus
    // client, sd-bus sends the Hello call that the daemon requires first.
    if (sd_bus_new(&m_bus) < 0 || sd_bus_set_address(m_bus, m_busAddress.c_str()) < 0 ||
        sd_bus_set_bus_client(m_bus, 1) < 0 || sd_bus_start(m_bus) < 0)
        return {Outcome::failed, "could not connect to the session's bus at " + m_busAddress};
    sd_bus_set_method_call_timeout(m_bus, callTimeoutMicroseconds);

    // KWin, with a socket name of its own (unique anyway, in a private runtime folder).
    m_waylandDisplay = "panefit-kwin-" + std::to_string(getpid());
    env.push_back("DBUS_SESSION_BUS_ADDRESS=" + m_busAddress);
    env.push_back("KDE_DEBUG=1"); // no crash handler: a crash ends KWin rather than restarting it
    std::vector<std::string> argv = {kwin.string(), "--virtual", "--output-count", std::to_string(options.outputs),
                                     "--socket", m_waylandDisplay, "--width", std::to_string(options.width),
                                     "--height", std::to_string(options.height), "--no-lockscreen",
                                     "--no-kactivities"};
    // Index 2 is just after "--virtual", where the insertion does not come between an option and
    // its value.
    if (options.xwayland)
        argv.insert(argv.begin() + 2, "--xwayland");
    m_kwin = spawnProcess(endingWithUs(argv), env, kwinLog().string());
    if (m_kwin < 0)
        return {Outcome::failed, "kwin_wayland could not be started"};

    // Up once it owns its name on the bus and lists every output.
    bool listed = false;
    // Two conditions must hold because the name can be owned before the outputs are all reported.
    // Checking the process in each round makes a crash at start fail at once, with its log,
    // instead of using up the deadline.
    while (!listed && Clock::now() < deadline) {
        if (!kwinRunning())
            return {Outcome::failed, failureText("kwin_wayland ended at start")};
        BusReply owner;
        // sd-bus stores a D-Bus boolean in an int; a bool here would be too small for what it
        // writes.
        int has = 0;
        if (sd_bus_call_method(m_bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                               "NameHasOwner", &owner.error, &owner.message, "s", "org.kde.KWin") >= 0 &&
            sd_bus_message_read(owner.message, "b", &has) >= 0 && has)
            listed = static_cast<int>(outputs().size()) >= options.outputs;
        if (!listed)
            std::this_thread::sleep_for(20ms);
    }
    if (!listed)
        return {Outcome::failed, failureText("KWin did not come up on the session bus with " + std::to_string(options.outputs) +
                                             " outputs within 30 s")};
    if (options.xwayland) {
        if (std::string why = waitForXwayland(deadline); !why.empty())
            return {Outcome::failed, failureText(why)};
    }
    return {Outcome::up, {}};
}

// Works in two steps, finding the display's name and then waiting for KWin to manage it, both
// against the caller's deadline. Returns an empty string on success.
std::string KWinSession::waitForXwayland(Clock::time_point deadline)
{
    while (m_x11Display.empty() && Clock::now() < deadline) {
        if (!kwinRunning())
            return "kwin_wayland ended while starting Xwayland";
        // The display number is not passed in by the session, so it is looked up from the process
        // that KWin started.
        m_x11Display = xwaylandDisplayOf(m_kwin);
        if (m_x11Display.empty())
            std::this_thread::sleep_for(20ms);
    }
    if (m_x11Display.empty())
        return "KWin started no Xwayland within 30 s";
    // KWin holds the display's sockets and hands them to Xwayland, so a connection waits until
    // Xwayland reads it; KWin manages X11 windows once it has set its supporting-WM check.
    xcb_connection_t* x = xcb_connect(m_x11Display.c_str(), nullptr);
    bool managed = false;
    // xcb_connect returns an object even on failure, so errors are asked for separately, and it
    // must be disconnected in either case.
    if (!xcb_connection_has_error(x)) {
        xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
        const char name[] = "_NET_SUPPORTING_WM_CHECK";
        // The length leaves out the literal's closing NUL. With the 0 argument the server creates
        // the atom if nobody has used it yet, so its number is valid for the polling below even
        // before KWin sets the property.
        auto* atom = xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, sizeof name - 1, name), nullptr);
        xcb_atom_t check = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(atom);
        while (!managed && Clock::now() < deadline && !xcb_connection_has_error(x)) {
            auto* r = xcb_get_property_reply(x, xcb_get_property(x, 0, root, check, XCB_ATOM_WINDOW, 0, 1), nullptr);
            // The property holds one window id of 32 bits, so its value is 4 bytes long; while it
            // is not set, the length is 0.
            managed = r && xcb_get_property_value_length(r) == 4;
            std::free(r);
            if (!managed)
                std::this_thread::sleep_for(20ms);
        }
    }
    xcb_disconnect(x);
    return managed ? std::string() : "KWin does not manage the X11 display " + m_x11Display;
}

// What any client of the session needs: the Wayland socket, the X11 display if there is one, the
// bus and the private folders. It is of use only after start().
std::vector<std::string> KWinSession::environment() const
{
    std::vector<std::string> env = inheritedEnvironment();
    env.push_back("WAYLAND_DISPLAY=" + m_waylandDisplay);
    if (!m_x11Display.empty())
        env.push_back("DISPLAY=" + m_x11Display);
    env.push_back("DBUS_SESSION_BUS_ADDRESS=" + m_busAddress);
    folders().setIn(env);
    env.push_back("XDG_SESSION_TYPE=wayland");
    return env;
}

std::vector<std::string> KWinSession::environment(ClientKind kind) const
{
    std::vector<std::string> env = environment();
    // The other system's display variable is removed and the toolkits are told which one to use,
    // so a Qt or GTK client cannot quietly fall back to the wrong kind of window.
    if (kind == ClientKind::wayland) {
        removeVariable(env, "DISPLAY");
        env.push_back("QT_QPA_PLATFORM=wayland");
        env.push_back("GDK_BACKEND=wayland");
    } else {
        removeVariable(env, "WAYLAND_DISPLAY");
        env.push_back("QT_QPA_PLATFORM=xcb");
        env.push_back("GDK_BACKEND=x11");
    }
    return env;
}

// Returns the pid, or a value below 0 if there is nothing to run or no session folder yet. Started
// programs are recorded so that the destructor ends those still left.
pid_t KWinSession::spawn(const std::vector<std::string>& argv, ClientKind kind, const std::string& logName)
{
    if (argv.empty() || m_dir.empty())
        return -1;
    // The default log name is the program's file name: /usr/bin/foot writes to foot.log. Give a
    // logName to tell apart two runs of one program.
    std::string name = logName.empty() ? std::filesystem::path(argv[0]).filename().string() : logName;
    pid_t pid = spawnProcess(argv, environment(kind), (m_dir / (name + ".log")).string());
    if (pid > 0)
        m_children.push_back(pid);
    return pid;
}

// Acts only on pids that spawn() recorded. The pid is forgotten as it is ended, so the destructor
// does not later signal a number that the system may have given to another process.
void KWinSession::stop(pid_t pid)
{
    auto it = std::find(m_children.begin(), m_children.end(), pid);
    if (it == m_children.end())
        return;
    m_children.erase(it);
    endChild(pid);
}

// The condition is tested before the clock, so it is tried at least once even with a limit of 0,
// and once more after the last sleep.
bool KWinSession::waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto deadline = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------

std::string KWinSession::supportInformation()
{
    // Must stay alive until the return, where the text it owns is copied into the string.
    BusReply reply;
    const char* text = nullptr;
    if (!m_bus ||
        sd_bus_call_method(m_bus, "org.kde.KWin", "/KWin", "org.kde.KWin", "supportInformation", &reply.error,
                           &reply.message, "") < 0 ||
        sd_bus_message_read(reply.message, "s", &text) < 0)
        return {};
    return text;
}

// Reads the outputs from KWin's support text, using only the lines between "Screens" and
// "Compositing". If the call failed the list is empty, which start() takes as not ready yet.
std::vector<OutputRecord> KWinSession::outputs()
{
    // "Screen 0:" sections, each with "Name: Virtual-0" and "Geometry: 0,0,1280x800".
    std::vector<OutputRecord> out;
    std::istringstream lines(supportInformation());
    std::string line;
    bool inScreens = false;
    while (std::getline(lines, line)) {
        if (line == "Screens")
            inScreens = true;
        else if (inScreens && line == "Compositing")
            break;
        if (!inScreens)
            continue;
        // The heading of a section opens a new record, and the lines after it fill the last one.
        // The prefix test comes first, so back() is not called on an empty line.
        if (line.rfind("Screen ", 0) == 0 && line.back() == ':')
            out.emplace_back();
        else if (!out.empty() && line.rfind("Name: ", 0) == 0)
            out.back().name = line.substr(6);
        else if (!out.empty() && line.rfind("Geometry: ", 0) == 0)
            std::sscanf(line.c_str() + 10, "%d,%d,%dx%d", &out.back().x, &out.back().y, &out.back().width,
                        &out.back().height);
    }
    return out;
}

// Runs the body as a function inside KWin and returns its value, which the body must hand back
// with return. Gives nothing if KWin refuses the script, ends, prints no valid JSON or does not
// answer within 5 s.
std::optional<nlohmann::json> KWinSession::runScript(const std::string& body)
{
    if (!m_bus)
        return std::nullopt;
    // The counter gives each probe its own script name and marker, and the colon after the number
    // keeps probe 1 from matching the line of probe 10.
    const std::string name = "panefit-test-probe-" + std::to_string(++m_probes);
    const std::string marker = name + ":";
    std::filesystem::path script = m_dir / (name + ".js");
    // The script prints one line after a marker of its own; KWin writes it to its standard error,
    // our log.
    std::ofstream(script) << "print(\"" << marker << " \" + JSON.stringify((function () {\n"
                          << body << "\n})()));\n";
    // Taken before the script is loaded, so that its output is sure to lie after this point and
    // older log text is not searched.
    const std::uintmax_t logStart = fileSize(kwinLog());

    BusReply loaded;
    int id = -1;
    if (sd_bus_call_method(m_bus, "org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", "loadScript", &loaded.error,
                           &loaded.message, "ss", script.c_str(), name.c_str()) < 0 ||
        sd_bus_message_read(loaded.message, "i", &id) < 0 || id < 0)
        return std::nullopt;
    // The loaded script is an object of its own on the bus, named by its number: id 3 is at /3.
    const std::string path = "/" + std::to_string(id);
    BusReply ran;
    const bool running =
        sd_bus_call_method(m_bus, "org.kde.KWin", path.c_str(), "org.kde.kwin.Script", "run", &ran.error, &ran.message, "") >= 0;

    std::optional<nlohmann::json> result;
    const auto deadline = Clock::now() + 5s;
    // If the script could not be run, the wait is skipped but the clean-up below still happens.
    while (running && !result && Clock::now() < deadline && kwinRunning()) {
        std::string text = readFile(kwinLog(), logStart);
        auto at = text.find(marker + " ");
        auto end = at == std::string::npos ? std::string::npos : text.find('\n', at);
        // The line counts only once its newline is there; before that, KWin may have written just
        // part of it.
        if (end == std::string::npos) {
            std::this_thread::sleep_for(5ms);
            continue;
        }
        // The JSON starts after the marker and one space: for "panefit-test-probe-1:", which has
        // 21 characters, 22 past the match. JSON.stringify escapes newlines inside strings, so the
        // value stays on one line. The false argument makes bad input a discarded value instead of
        // an exception.
        auto value = nlohmann::json::parse(text.substr(at + marker.size() + 1, end - at - marker.size() - 1), nullptr, false);
        // The line is complete, so reading it again would not help.
        if (value.is_discarded())
            break;
        result = std::move(value);
    }
    BusReply stopped; // stopping a script unloads it
    sd_bus_call_method(m_bus, "org.kde.KWin", path.c_str(), "org.kde.kwin.Script", "stop", &stopped.error,
                       &stopped.message, "");
    std::error_code ignored;
    std::filesystem::remove(script, ignored);
    return result;
}

// No value means that KWin could not be asked; an empty list means that it has no windows. Waiting
// callers try again in both cases.
std::optional<std::vector<WindowRecord>> KWinSession::windows()
{
    auto list = runScript(windowsProbe);
    if (!list || !list->is_array())
        return std::nullopt;
    std::vector<WindowRecord> result;
    for (const auto& w : *list) {
        WindowRecord r;
        r.uuid = w.value("uuid", "");
        r.pid = w.value("pid", 0);
        r.resourceClass = w.value("resourceClass", "");
        r.caption = w.value("caption", "");
        r.x = w.value("x", 0.0);
        r.y = w.value("y", 0.0);
        r.width = w.value("width", 0.0);
        r.height = w.value("height", 0.0);
        r.normal = w.value("normal", false);
        r.active = w.value("active", false);
        r.minimized = w.value("minimized", false);
        r.stackingOrder = w.value("stackingOrder", 0);
        r.desktopFileName = w.value("desktopFileName", "");
        result.push_back(std::move(r));
    }
    return result;
}

// Waits until exactly one window matches and returns its id. Two matches are as little an answer
// as none, so a test does not go on with whichever happened to be listed first.
std::optional<std::string> KWinSession::waitForWindowWhere(const std::function<bool(const WindowRecord&)>& match,
                                                          std::chrono::milliseconds limit)
{
    const auto deadline = Clock::now() + limit;
    for (;;) {
        if (auto list = windows()) {
            std::vector<const WindowRecord*> found;
            for (const auto& w : *list)
                if (match(w))
                    found.push_back(&w);
            if (found.size() == 1)
                return found.front()->uuid;
        }
        // Checked after the query, so there is at least one try, and a KWin that has ended stops
        // the wait early.
        if (Clock::now() >= deadline || !kwinRunning())
            return std::nullopt;
        std::this_thread::sleep_for(25ms);
    }
}

std::optional<std::string> KWinSession::waitForWindow(const std::string& resourceClass, std::chrono::milliseconds limit)
{
    // Both sides are lowered, so "ExampleEditor" and "exampleeditor" are the same class. The
    // unsigned char parameter matters because tolower is not defined for negative values.
    auto lower = [](std::string s) {
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return s;
    };
    const std::string wanted = lower(resourceClass);
    return waitForWindowWhere([&](const WindowRecord& w) { return lower(w.resourceClass) == wanted; }, limit);
}

std::optional<std::string> KWinSession::waitForWindow(pid_t pid, std::chrono::milliseconds limit)
{
    // Only a window that KWin credits to this very pid counts; one opened by a child of the
    // process does not match.
    return waitForWindowWhere([&](const WindowRecord& w) { return w.pid == pid; }, limit);
}

std::optional<WindowInfo> KWinSession::windowInfo(const std::string& uuid)
{
    BusReply reply;
    if (!m_bus || sd_bus_call_method(m_bus, "org.kde.KWin", "/KWin", "org.kde.KWin", "getWindowInfo", &reply.error,
                                     &reply.message, "s", uuid.c_str()) < 0)
        return std::nullopt;
    sd_bus_message* m = reply.message;
    // The answer is a map from names to variants. The code goes through it entry by entry and
    // picks out the names it knows.
    if (sd_bus_message_enter_container(m, 'a', "{sv}") < 0)
        return std::nullopt;
    WindowInfo info;
    bool any = false;
    // Entering gives 0 at the end of the array and a negative value on an error; both end the
    // loop.
    while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
        const char* key = nullptr;
        char type = 0;
        const char* contents = nullptr;
        if (sd_bus_message_read(m, "s", &key) < 0 || sd_bus_message_peek_type(m, &type, &contents) < 0)
            return std::nullopt;
        std::string k = key;
        // For a variant, contents is the signature of the value inside. It decides the read below,
        // because sd-bus has to be told the exact type.
        std::string signature = contents ? contents : "";
        if (signature == "d") {
            double d = 0;
            sd_bus_message_read(m, "v", "d", &d);
            if (k == "x")
                info.x = d;
            else if (k == "y")
                info.y = d;
            else if (k == "width")
                info.width = d;
            else if (k == "height")
                info.height = d;
        } else if (signature == "s") {
            const char* s = nullptr;
            sd_bus_message_read(m, "v", "s", &s);
            std::string value = s ? s : "";
            if (k == "uuid")
                info.uuid = value, any = true;
            else if (k == "caption")
                info.caption = value;
            else if (k == "resourceClass")
                info.resourceClass = value;
            else if (k == "desktopFile")
                info.desktopFile = value;
        } else if (signature == "b") {
            int b = 0;
            sd_bus_message_read(m, "v", "b", &b);
            if (k == "minimized")
                info.minimized = b;
            else if (k == "fullscreen")
                info.fullscreen = b;
            else if (k == "keepAbove")
                info.keepAbove = b;
        } else {
            // The value has to be consumed even when it is not wanted: an entry can be left only
            // once it has been read to its end.
            sd_bus_message_skip(m, "v");
        }
        sd_bus_message_exit_container(m);
    }
    if (!any)
        return std::nullopt; // KWin answers an unknown id with an empty map
    return info;
}

// False also stands for a call that failed, so it does not by itself prove that the script is
// absent.
bool KWinSession::isScriptLoaded(const std::string& name)
{
    BusReply reply;
    int loaded = 0;
    return m_bus &&
           sd_bus_call_method(m_bus, "org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", "isScriptLoaded",
                              &reply.error, &reply.message, "s", name.c_str()) >= 0 &&
           sd_bus_message_read(reply.message, "b", &loaded) >= 0 && loaded;
}

// True only if the call succeeded and KWin itself reported the script as unloaded.
bool KWinSession::unloadScript(const std::string& name)
{
    BusReply reply;
    int unloaded = 0;
    return m_bus &&
           sd_bus_call_method(m_bus, "org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", "unloadScript",
                              &reply.error, &reply.message, "s", name.c_str()) >= 0 &&
           sd_bus_message_read(reply.message, "b", &unloaded) >= 0 && unloaded;
}

// ---------------------------------------------------------------------------------------------

std::string KWinSession::sendKeys(const std::vector<KeyEvent>& events)
{
    if (m_kwin < 0)
        return "the session is not up";
    // One run of the client sends the whole list, each event as an argument: pressing and
    // releasing key 30 gives "+30" "-30".
    std::vector<std::string> argv = {fakeInputBinary};
    for (const KeyEvent& e : events)
        argv.push_back((e.press ? "+" : "-") + std::to_string(e.code));
    const std::string log = (m_dir / "fake_input.log").string();
    // The log is shared by all runs of the client, so a failure quotes only what was added after
    // this point.
    const std::uintmax_t logStart = fileSize(log);
    pid_t pid = spawnProcess(argv, environment(ClientKind::wayland), log);
    if (pid < 0)
        return std::string("could not start ") + fakeInputBinary;
    // Waiting for the client's end means that it has finished with its events when this returns. A
    // status of -1 stands for a timeout or a signal.
    int status = waitExit(pid, 10s);
    if (status == 0)
        return {};
    std::string said = readFile(log, logStart);
    while (!said.empty() && said.back() == '\n')
        said.pop_back();
    return "fake input failed (status " + std::to_string(status) + ")" + (said.empty() ? "" : ": " + said);
}

// Modifiers go down in the given order and come up in reverse, as on a real keyboard. For
// modifiers 29 and 56 with key 30 the events are +29 +56 +30 -30 -56 -29.
std::string KWinSession::pressChord(const std::vector<int>& modifiers, int key)
{
    std::vector<KeyEvent> events;
    for (int m : modifiers)
        events.push_back({m, true});
    events.push_back({key, true});
    events.push_back({key, false});
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
        events.push_back({*it, false});
    return sendKeys(events);
}

// Sends only the presses. A call of releaseChord() with the same arguments has to follow.
std::string KWinSession::holdChord(const std::vector<int>& modifiers, int key)
{
    std::vector<KeyEvent> events;
    for (int m : modifiers)
        events.push_back({m, true});
    events.push_back({key, true});
    return sendKeys(events);
}

// The second half of holdChord(): the key comes up first, then the modifiers in reverse order.
std::string KWinSession::releaseChord(const std::vector<int>& modifiers, int key)
{
    std::vector<KeyEvent> events{{key, false}};
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
        events.push_back({*it, false});
    return sendKeys(events);
}

// Unlike pressChord(), this starts no process for each chord: the first call starts a client that
// stays, and later calls only write a line to it. An empty result therefore means that the line
// was handed over, not that KWin has seen the keys.
std::string KWinSession::sendChordNow(const std::vector<int>& modifiers, int key)
{
    if (m_kwin < 0)
        return "the session is not up";
    if (m_keyStream < 0) {
        // We write to fds[0] and the client has the other end. Our own copy of fds[1] is closed
        // after the spawn, because while it stayed open a send would still succeed after the
        // client had gone.
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
            return std::string("socketpair failed: ") + std::strerror(errno);
        m_keyStream = spawnProcess({fakeInputBinary, "--stream"}, environment(ClientKind::wayland),
                                   (m_dir / "fake_input.log").string(), fds[1], 3);
        ::close(fds[1]);
        m_keyStreamFd = fds[0];
        if (m_keyStream < 0)
            return std::string("could not start ") + fakeInputBinary;
    }
    // A chord is one line of text sent in one piece, for example "+29 +56 +30 -30 -56 -29" and a
    // newline.
    std::string line;
    for (int m : modifiers)
        line += "+" + std::to_string(m) + " ";
    line += "+" + std::to_string(key) + " -" + std::to_string(key);
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
        line += " -" + std::to_string(*it);
    line += "\n";
    // No SIGPIPE when the client has gone: the write fails instead.
    if (::send(m_keyStreamFd, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size()))
        return "the fake-input client is gone (see " + (m_dir / "fake_input.log").string() + ")";
    return {};
}

// Captures one window, or the whole workspace when the id is empty. The work is done by a separate
// program because KWin grants the interface to the executable named in the entry that start()
// wrote.
std::string KWinSession::screenshot(const std::filesystem::path& png, const std::string& windowUuid)
{
    if (m_kwin < 0)
        return "the session is not up";
    if (!executable(screenshotBinary))
        return std::string("the screenshot tool is missing: ") + screenshotBinary;
    std::vector<std::string> argv = {screenshotBinary, png.string()};
    if (!windowUuid.empty())
        argv.push_back(windowUuid);
    const std::string log = (m_dir / "screenshot.log").string();
    const std::uintmax_t logStart = fileSize(log);
    pid_t pid = spawnProcess(argv, environment(ClientKind::wayland), log);
    if (pid < 0)
        return std::string("could not start ") + screenshotBinary;
    // The 20 s leave room for the tool's own limit of 10 s on its call to KWin, so its error
    // message normally arrives before it is ended here.
    if (int status = waitExit(pid, 20s); status != 0) {
        std::string said = readFile(log, logStart);
        while (!said.empty() && said.back() == '\n')
            said.pop_back();
        return "the screenshot failed (status " + std::to_string(status) + ")" + (said.empty() ? "" : ": " + said);
    }
    return {};
}

std::string KWinSession::typeText(const std::string& text)
{
    // The whole text is turned into events before anything is sent, so a character that cannot be
    // typed leaves no half-typed text behind.
    std::vector<KeyEvent> events;
    for (char c : text) {
        auto key = keyFor(c);
        if (!key)
            return std::string("cannot type '") + c + "'";
        // Shift is pressed and released around each single character that needs it: "A" becomes
        // shift down, A down, A up, shift up.
        if (key->shift)
            events.push_back({KEY_LEFTSHIFT, true});
        events.push_back({key->code, true});
        events.push_back({key->code, false});
        if (key->shift)
            events.push_back({KEY_LEFTSHIFT, false});
    }
    return sendKeys(events);
}

} // namespace panefit::kwintest
