#include "e2e/x_session.h"

#include "e2e/child_process.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>
#include <fstream>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace panefit::e2e {

namespace {

using Clock = std::chrono::steady_clock;

template <typename T>
struct Reply {
    T* p;
    explicit Reply(T* r) : p(r) {}
    ~Reply() { std::free(p); }
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

// The timings of a 60 Hz mode of `width` × `height` with the shortest blanking the dummy driver
// takes, as a Modeline and `xrandr --newmode` both read them after the mode's name.
std::vector<std::string> modeTimings(int width, int height)
{
    std::vector<std::string> out{"60"};
    for (int size : {width, height})
        for (int i = 0; i < 4; ++i)
            out.push_back(std::to_string(size + i));
    return out;
}

} // namespace

bool XSession::available(Server server)
{
    return server == Server::xvfb ? onPath("Xvfb")
                                  : std::filesystem::exists("/usr/lib/xorg/modules/drivers/dummy_drv.so") &&
                                        std::filesystem::exists("/usr/lib/xorg/Xorg");
}

XSession::XSession(const std::filesystem::path& workDir, int rootWidth, int rootHeight,
                   const std::vector<MonitorSpec>& monitors, bool windowManager,
                   const std::optional<SessionFolders>& folders, Server server)
    : m_dir(workDir), m_folders(folders ? *folders : SessionFolders::under(std::filesystem::absolute(workDir) / "home"))
{
    std::filesystem::create_directories(m_dir);
    if (!m_folders.create()) {
        m_error = "the session's folders could not be made under " + m_folders.home.string();
        return;
    }
    int fds[2];
    if (pipe(fds) != 0) {
        m_error = "pipe failed";
        return;
    }
    const std::string serverName = server == Server::xvfb ? "Xvfb" : "Xorg";
    std::vector<std::string> argv;
    if (server == Server::xvfb) {
        std::string screen = std::to_string(rootWidth) + "x" + std::to_string(rootHeight) + "x24";
        argv = {"Xvfb", "-displayfd", "3", "-noreset", "-nolisten", "tcp", "-screen", "0", screen};
    } else {
        // A frame buffer as large as the root; no input devices, no configuration from the machine.
        const std::filesystem::path dir = std::filesystem::absolute(m_dir);
        std::filesystem::create_directories(dir / "xorg.conf.d");
        // Room for every output side by side at the root's size: a manager that gives each output
        // its preferred mode as it starts (mutter) would otherwise ask for a screen larger than
        // the server allows, and end. The session puts the outputs back afterwards.
        const int virtualWidth = rootWidth * int(std::max<std::size_t>(1, monitors.size()));
        const long videoRam = long(virtualWidth) * rootHeight * 4 / 1024 + 4096;
        // The server starts with the root at the size of its first mode: one as large as the
        // root, or a manager that reads the root's size at its start (marco) sees a smaller one.
        std::string rootMode = "  Modeline \"panefit-root\"";
        for (const std::string& timing : modeTimings(rootWidth, rootHeight))
            rootMode += " " + timing;
        rootMode += "\n";
        std::ofstream(dir / "xorg.conf") << "Section \"ServerFlags\"\n  Option \"AutoAddDevices\" \"false\"\n"
                                            "  Option \"AutoEnableDevices\" \"false\"\nEndSection\n"
                                            "Section \"Device\"\n  Identifier \"dummy\"\n  Driver \"dummy\"\n"
                                            "  VideoRam "
                                         << videoRam
                                         << "\nEndSection\n"
                                            "Section \"Monitor\"\n  Identifier \"monitor\"\n  HorizSync 5.0 - 1000.0\n"
                                            "  VertRefresh 5.0 - 200.0\n"
                                         << rootMode << "EndSection\n"
                                            "Section \"Screen\"\n  Identifier \"screen\"\n  Device \"dummy\"\n"
                                            "  Monitor \"monitor\"\n  DefaultDepth 24\n  SubSection \"Display\"\n"
                                            "    Depth 24\n    Modes \"panefit-root\"\n    Virtual "
                                         << virtualWidth << " " << rootHeight << "\n  EndSubSection\nEndSection\n";
        argv = {"/usr/lib/xorg/Xorg", "-displayfd", "3", "-noreset", "-nolisten", "tcp", "-config",
                (dir / "xorg.conf").string(), "-configdir", (dir / "xorg.conf.d").string(), "-logfile",
                (dir / "xorg.log").string(), "-novtswitch", "-sharevts"};
    }
    pid_t xserver = spawnProcess(argv, inheritedEnvironment(), (m_dir / (serverName + ".out")).string(), fds[1], 3);
    close(fds[1]);
    if (xserver < 0) {
        close(fds[0]);
        m_error = serverName + " could not be started";
        return;
    }
    m_children.push_back(xserver);

    // The server writes its display number and a newline once it accepts connections.
    auto number = readFirstLine(fds[0], Clock::now() + std::chrono::seconds(20));
    if (!number) {
        m_error = serverName + " did not report a display";
        return;
    }
    m_display = ":" + *number;

    // The bus, before anything that reaches for it at start (xfwm4 for xfconfd, kwin for its
    // shortcut service), and with the display: the services it starts on demand need it too.
    m_bus = std::make_unique<SessionBus>(m_folders.runtimeDir, environment(), m_dir / "dbus.log",
                                         Clock::now() + std::chrono::seconds(20));
    if (!m_bus->error().empty()) {
        m_error = m_bus->error();
        return;
    }

    if (server == Server::xorgDummy) {
        m_error = placeOutputs(rootWidth, rootHeight, monitors);
        if (m_error.empty() && windowManager)
            m_error = startWindowManager("openbox");
        return;
    }

    // Monitors: the first takes the server's one output, the others are virtual.
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const MonitorSpec& m = monitors[i];
        std::string geometry = std::to_string(m.width) + "/" + std::to_string(m.width / 4) + "x" +
                               std::to_string(m.height) + "/" + std::to_string(m.height / 4) + "+" +
                               std::to_string(m.x) + "+" + std::to_string(m.y);
        if (run({"xrandr", "--setmonitor", (m.primary ? "*" : "") + m.name, geometry, i == 0 ? "screen" : "none"}) != 0) {
            m_error = "xrandr --setmonitor failed for " + m.name;
            return;
        }
    }

    if (windowManager)
        m_error = startWindowManager("openbox");
}

std::string XSession::placeOutputs(int rootWidth, int rootHeight, const std::vector<MonitorSpec>& monitors)
{
    // Each monitor is an output of its own (DUMMY0, DUMMY1, ...) with a mode of its size.
    std::vector<std::string> modes;
    std::vector<std::string> argv{"xrandr", "--fb", std::to_string(rootWidth) + "x" + std::to_string(rootHeight)};
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const MonitorSpec& m = monitors[i];
        const std::string w = std::to_string(m.width), h = std::to_string(m.height);
        const std::string mode = "panefit-" + w + "x" + h;
        if (std::find(modes.begin(), modes.end(), mode) == modes.end()) {
            modes.push_back(mode);
            std::vector<std::string> newMode{"xrandr", "--newmode", mode};
            const std::vector<std::string> timings = modeTimings(m.width, m.height);
            newMode.insert(newMode.end(), timings.begin(), timings.end());
            if (run(newMode) != 0)
                return "xrandr --newmode failed for " + mode;
        }
        const std::string output = "DUMMY" + std::to_string(i);
        if (run({"xrandr", "--addmode", output, mode}) != 0)
            return "xrandr --addmode failed for " + output;
        argv.insert(argv.end(), {"--output", output, "--mode", mode, "--pos",
                                 std::to_string(m.x) + "x" + std::to_string(m.y)});
        if (m.primary)
            argv.push_back("--primary");
    }
    // Outputs the session does not use stay off (the first may have come up with a mode).
    for (std::size_t i = monitors.size(); i < 16; ++i)
        argv.insert(argv.end(), {"--output", "DUMMY" + std::to_string(i), "--off"});
    m_arrangement = std::move(argv);
    return arrangeOutputs();
}

std::string XSession::arrangeOutputs()
{
    if (run(m_arrangement) != 0)
        return "xrandr could not place the outputs";
    // The outputs are read back (probed) once before any manager starts: xfwm4 started without
    // that keeps new windows on the first monitor and will not let them leave it, until some
    // client probes the outputs.
    if (run({"xrandr", "--query"}) != 0)
        return "xrandr could not read the outputs back";
    return {};
}

namespace {

struct WindowManagerCommand {
    const char* name;
    std::vector<std::string> argv; // {config} stands for the configuration file's path
    const char* config;            // written to the work folder; nullptr: none
    bool panel;                    // brings its own panel, which the session waits for
    const char* overlay = nullptr; // a second file, {config}.overlay
    const char* environment = nullptr; // one more NAME=value for it
    bool tiling = false;               // places windows itself: not one of windowManagers()
};

// Each manager as it comes, compositing where it does by default (so clients that draw their own
// shadows draw them); openbox, icewm and fluxbox with a configuration of our own (no key or mouse
// bindings for openbox, one desktop, the panel on, the focus staying where it was given rather
// than following the pointer). Those with a panel of their own keep it.
const WindowManagerCommand windowManagerCommands[] = {
    {"openbox",
     {"openbox", "--sm-disable", "--config-file", "{config}"},
     R"(<?xml version="1.0"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <desktops><number>1</number></desktops>
  <keyboard></keyboard>
  <mouse></mouse>
</openbox_config>
)",
     false},
    {"xfwm4", {"xfwm4", "--sm-client-disable"}, nullptr, false},
    {"icewm",
     {"icewm", "--config={config}"},
     "ShowTaskBar=1\nTaskBarAtTop=0\nWorkspaceNames=\" 1 \"\nTaskBarShowWorkspaces=0\nShowWelcome=0\n",
     true},
    // No wallpaper: setting one runs a helper that outlives the session when it fails.
    {"fluxbox", {"fluxbox", "-rc", "{config}"},
     "session.screen0.toolbar.visible: true\nsession.screen0.workspaces: 1\nsession.styleOverlay: {config}.overlay\n"
     "session.screen0.focusModel: ClickFocus\n"
     "session.configVersion: 13\n", // current: no update that rewrites this file
     true, "background: none\n"},
    {"marco", {"marco", "--composite", "--no-keybindings", "--replace", "--sm-disable"}, nullptr, false},
    {"mutter", {"mutter", "--x11", "--replace", "--sm-disable"}, nullptr, false},
    // kwin composites with software OpenGL here and turns compositing off and on again as the
    // machine gets busy, so clients' shadows would come and go: it runs without.
    {"kwin_x11", {"kwin_x11", "--replace"}, nullptr, false, nullptr, "KWIN_COMPOSE=N"},
    // A tiling manager that publishes no work area and no frame extents: windows whose class ends
    // in "Float" float (title bar 18 px, border 2 px), the others are tiled.
    {"i3", {"i3", "-c", "{config}"},
     "# i3 config file (v4)\n"
     "font fixed\n"
     "focus_follows_mouse no\n"
     "default_border normal 2\n"
     "default_floating_border normal 2\n"
     "for_window [class=\"Float$\"] floating enable\n",
     false, nullptr, nullptr, true},
};

const WindowManagerCommand* findWindowManager(const std::string& name)
{
    for (const auto& c : windowManagerCommands)
        if (name == c.name)
            return &c;
    return nullptr;
}

} // namespace

std::vector<std::string> XSession::windowManagers()
{
    std::vector<std::string> out;
    for (const auto& c : windowManagerCommands)
        if (!c.tiling)
            out.emplace_back(c.name);
    return out;
}

bool XSession::installed(const std::string& windowManager)
{
    const WindowManagerCommand* c = findWindowManager(windowManager);
    return c && onPath(c->argv[0]);
}

bool XSession::seesSetMonitors(const std::string& windowManager)
{
    return windowManager != "xfwm4" && windowManager != "mutter" && windowManager != "kwin_x11";
}

std::string XSession::startWindowManager(const std::string& name)
{
    const WindowManagerCommand* command = findWindowManager(name);
    if (!command)
        return "no such window manager: " + name;
    // The manager gets a home of its own in the work folder: what it sets up there at its first
    // start (fluxbox replaces its configuration then) stays out of the user's.
    std::filesystem::path home = std::filesystem::absolute(m_dir / ("home-" + name));
    std::filesystem::create_directories(home / ".fluxbox");
    std::filesystem::path config = home / (name + ".conf");
    auto expand = [&](std::string text) {
        for (auto at = text.find("{config}"); at != std::string::npos; at = text.find("{config}", at))
            text.replace(at, 8, config.string());
        return text;
    };
    if (command->config)
        std::ofstream(config) << expand(command->config);
    if (command->overlay)
        std::ofstream(config.string() + ".overlay") << command->overlay;
    std::vector<std::string> argv;
    for (const std::string& a : command->argv)
        argv.push_back(expand(a));
    auto environment = this->environment();
    setVariable(environment, "HOME", home.string());
    if (command->environment)
        environment.emplace_back(command->environment);
    pid_t wm = spawnProcess(argv, environment, (m_dir / (name + ".log")).string());
    if (wm > 0)
        m_children.push_back(wm);
    if (wm < 0)
        return name + " could not be started";
    Probe probe(m_display);
    auto supportingCheck = [&] {
        xcb_atom_t check = probe.atom("_NET_SUPPORTING_WM_CHECK");
        Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(
            probe.raw(), xcb_get_property(probe.raw(), 0, probe.root(), check, XCB_ATOM_WINDOW, 0, 1), nullptr));
        return r && xcb_get_property_value_length(r.p) == 4;
    };
    bool up = probe.ok() && probe.waitUntil(supportingCheck, std::chrono::seconds(30));
    if (!up || !probe.pingWindowManager(std::chrono::seconds(20))) {
        int status = 0;
        bool ended = waitpid(wm, &status, WNOHANG) == wm;
        // The session's folder goes with the test: the end of the manager's log goes into the
        // failure instead.
        std::ifstream log(m_dir / (name + ".log"));
        std::vector<std::string> lines;
        for (std::string line; std::getline(log, line);)
            lines.push_back(line);
        std::string tail;
        for (std::size_t i = lines.size() > 8 ? lines.size() - 8 : 0; i < lines.size(); ++i)
            tail += "\n  " + lines[i];
        return name + (ended ? " ended at start" : " did not come up") + (tail.empty() ? "" : "; its log ends:" + tail);
    }
    // A manager may arrange the outputs its own way as it starts (mutter gives each its
    // preferred mode, side by side): they go back where the session put them, and the manager
    // has seen that once it answers again.
    if (!m_arrangement.empty()) {
        if (std::string error = arrangeOutputs(); !error.empty())
            return error;
        if (!probe.pingWindowManager(std::chrono::seconds(20)))
            return name + " did not answer after the outputs were placed";
    }
    if (command->panel) {
        // Its panel takes a part of the work area once it is mapped.
        xcb_atom_t workArea = probe.atom("_NET_WORKAREA");
        auto cut = [&] {
            Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(
                probe.raw(), xcb_get_property(probe.raw(), 0, probe.root(), workArea, XCB_ATOM_CARDINAL, 0, 4),
                nullptr));
            Reply<xcb_get_geometry_reply_t> g(
                xcb_get_geometry_reply(probe.raw(), xcb_get_geometry(probe.raw(), probe.root()), nullptr));
            if (!r || !g || xcb_get_property_value_length(r.p) < 16)
                return false;
            auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(r.p));
            return v[2] < g->width || v[3] < g->height;
        };
        if (!probe.waitUntil(cut, std::chrono::seconds(20)))
            return name + "'s panel did not come up";
    }
    m_windowManager = name;
    return {};
}

XSession::~XSession()
{
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it)
        endChild(*it);
}

std::vector<std::string> XSession::environment() const
{
    std::vector<std::string> env = inheritedEnvironment();
    m_folders.setIn(env);
    if (!m_display.empty())
        env.push_back("DISPLAY=" + m_display);
    if (m_bus && !m_bus->address().empty())
        env.push_back("DBUS_SESSION_BUS_ADDRESS=" + m_bus->address());
    // No accessibility bus: with a session bus, mutter and GTK clients would start one and send
    // every window change over it, which slows a composited manager enough to miss a move's
    // messaging timeout on a busy machine.
    setVariable(env, "NO_AT_BRIDGE", "1");
    setVariable(env, "GTK_A11Y", "none");
    return env;
}

std::map<std::string, std::string> XSession::variables() const
{
    std::map<std::string, std::string> own;
    for (const std::string& entry : environment()) {
        const auto eq = entry.find('=');
        if (eq != std::string::npos && foreignVariable(entry))
            own[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    return own;
}

ScopedEnvironment::ScopedEnvironment(const std::vector<std::string>& env)
{
    for (char** e = environ; *e; ++e)
        m_saved.emplace_back(*e);
    ::clearenv();
    for (const std::string& entry : env) {
        const auto eq = entry.find('=');
        if (eq != std::string::npos)
            ::setenv(entry.substr(0, eq).c_str(), entry.c_str() + eq + 1, 1);
    }
}

ScopedEnvironment::~ScopedEnvironment()
{
    ::clearenv();
    for (const std::string& entry : m_saved) {
        const auto eq = entry.find('=');
        if (eq != std::string::npos)
            ::setenv(entry.substr(0, eq).c_str(), entry.c_str() + eq + 1, 1);
    }
}

pid_t XSession::spawn(const std::vector<std::string>& argv, const std::string& logName)
{
    pid_t pid = spawnProcess(argv, environment(), (m_dir / (logName + ".log")).string());
    if (pid > 0)
        m_children.push_back(pid);
    return pid;
}

int XSession::run(const std::vector<std::string>& argv)
{
    pid_t pid = spawnProcess(argv, environment(), (m_dir / "commands.log").string());
    if (pid < 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) < 0)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void XSession::stop(pid_t pid)
{
    auto it = std::find(m_children.begin(), m_children.end(), pid);
    if (it == m_children.end())
        return;
    m_children.erase(it);
    endChild(pid);
}

// ---------------------------------------------------------------------------------------------

Probe::Probe(const std::string& display)
{
    m_conn = xcb_connect(display.c_str(), nullptr);
    if (!xcb_connection_has_error(m_conn)) {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data->root;
        std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(m_conn, m_root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_conn);
    }
}

Probe::~Probe() { xcb_disconnect(m_conn); }

bool Probe::ok() const { return xcb_connection_has_error(m_conn) == 0; }

xcb_atom_t Probe::atom(const char* name)
{
    auto it = m_atoms.find(name);
    if (it != m_atoms.end())
        return it->second;
    Reply<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(m_conn, xcb_intern_atom(m_conn, 0, std::strlen(name), name), nullptr));
    xcb_atom_t a = r ? r->atom : 0;
    m_atoms[name] = a;
    return a;
}

std::vector<xcb_window_t> Probe::windowsOfClass(const std::string& klass)
{
    std::vector<xcb_window_t> out;
    Reply<xcb_get_property_reply_t> list(xcb_get_property_reply(
        m_conn, xcb_get_property(m_conn, 0, m_root, atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 0, 4096), nullptr));
    std::vector<xcb_window_t> candidates;
    if (list && list->type == XCB_ATOM_WINDOW) {
        auto* v = static_cast<xcb_window_t*>(xcb_get_property_value(list.p));
        candidates.assign(v, v + xcb_get_property_value_length(list.p) / 4);
    } else {
        // Without a window manager: the root's shown children.
        Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(m_conn, xcb_query_tree(m_conn, m_root), nullptr));
        if (tree) {
            auto* v = xcb_query_tree_children(tree.p);
            for (int i = 0; i < xcb_query_tree_children_length(tree.p); ++i) {
                Reply<xcb_get_window_attributes_reply_t> a(
                    xcb_get_window_attributes_reply(m_conn, xcb_get_window_attributes(m_conn, v[i]), nullptr));
                if (a && a->map_state == XCB_MAP_STATE_VIEWABLE && !a->override_redirect)
                    candidates.push_back(v[i]);
            }
        }
    }
    const xcb_window_t* windows = candidates.data();
    int n = static_cast<int>(candidates.size());
    for (int i = 0; i < n; ++i) {
        Reply<xcb_get_property_reply_t> c(xcb_get_property_reply(
            m_conn, xcb_get_property(m_conn, 0, windows[i], XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr));
        if (!c)
            continue;
        std::string value(static_cast<const char*>(xcb_get_property_value(c.p)),
                          static_cast<std::size_t>(xcb_get_property_value_length(c.p)));
        std::string instance = value.substr(0, value.find('\0'));
        std::string rest = instance.size() < value.size() ? value.substr(instance.size() + 1) : std::string();
        if (rest.substr(0, rest.find('\0')) == klass)
            out.push_back(windows[i]);
    }
    return out;
}

std::optional<ServerRect> Probe::clientRect(xcb_window_t w)
{
    Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(m_conn, xcb_get_geometry(m_conn, w), nullptr));
    Reply<xcb_translate_coordinates_reply_t> t(
        xcb_translate_coordinates_reply(m_conn, xcb_translate_coordinates(m_conn, w, m_root, 0, 0), nullptr));
    if (!g || !t)
        return std::nullopt;
    return ServerRect{t->dst_x, t->dst_y, g->width, g->height};
}

std::array<double, 4> Probe::extents(xcb_window_t w, const char* name)
{
    std::array<double, 4> v{};
    Reply<xcb_get_property_reply_t> e(
        xcb_get_property_reply(m_conn, xcb_get_property(m_conn, 0, w, atom(name), XCB_ATOM_CARDINAL, 0, 4), nullptr));
    if (e && xcb_get_property_value_length(e.p) == 16) {
        auto* p = static_cast<const std::uint32_t*>(xcb_get_property_value(e.p));
        for (std::size_t i = 0; i < 4; ++i)
            v[i] = p[i];
    }
    return v;
}

std::array<double, 4> Probe::frameExtents(xcb_window_t w) { return extents(w, "_NET_FRAME_EXTENTS"); }

std::optional<ServerRect> Probe::frame(xcb_window_t w)
{
    auto client = clientRect(w);
    if (!client)
        return std::nullopt;
    // Decorations outside the client, less the shadow a client draws inside its own window.
    auto d = extents(w, "_NET_FRAME_EXTENTS"), s = extents(w, "_GTK_FRAME_EXTENTS");
    int l = int(d[0] - s[0]), r = int(d[1] - s[1]), t = int(d[2] - s[2]), b = int(d[3] - s[3]);
    return ServerRect{client->x - l, client->y - t, client->width + l + r, client->height + t + b};
}

std::optional<xcb_window_t> Probe::activeWindow()
{
    Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(
        m_conn, xcb_get_property(m_conn, 0, m_root, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 0, 1), nullptr));
    if (!r || xcb_get_property_value_length(r.p) != 4)
        return std::nullopt;
    xcb_window_t w = *static_cast<xcb_window_t*>(xcb_get_property_value(r.p));
    return w ? std::optional<xcb_window_t>(w) : std::nullopt;
}

xcb_window_t Probe::inputFocus()
{
    Reply<xcb_get_input_focus_reply_t> r(xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr));
    return r ? r.p->focus : XCB_NONE;
}

std::optional<std::uint32_t> Probe::pixel(xcb_window_t w, int x, int y)
{
    Reply<xcb_get_image_reply_t> r(xcb_get_image_reply(
        m_conn, xcb_get_image(m_conn, XCB_IMAGE_FORMAT_Z_PIXMAP, w, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 1, 1,
                              ~0u),
        nullptr));
    // Depth 24 in 32-bit units, blue first: what Xvfb and the dummy driver give.
    if (!r || r->depth != 24 || xcb_get_image_data_length(r.p) < 4)
        return std::nullopt;
    const std::uint8_t* bytes = xcb_get_image_data(r.p);
    return (std::uint32_t(bytes[2]) << 16) | (std::uint32_t(bytes[1]) << 8) | bytes[0];
}

std::vector<std::uint32_t> Probe::normalHints(xcb_window_t w)
{
    Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(
        m_conn, xcb_get_property(m_conn, 0, w, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 0, 18), nullptr));
    if (!r)
        return {};
    auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(r.p));
    return std::vector<std::uint32_t>(v, v + xcb_get_property_value_length(r.p) / 4);
}

std::optional<panefit::Size> Probe::sizeIncrements(xcb_window_t w)
{
    auto v = normalHints(w);
    if (v.size() < 11 || !(v[0] & 64)) // PResizeInc
        return std::nullopt;
    return panefit::Size{double(v[9]), double(v[10])};
}

std::optional<panefit::Size> Probe::minimumFrame(xcb_window_t w)
{
    auto v = normalHints(w);
    if (v.size() < 17)
        return std::nullopt;
    double width = 0, height = 0;
    if (v[0] & 16) // PMinSize
        width = v[5], height = v[6];
    else if (v[0] & 256) // PBaseSize stands in for it
        width = v[15], height = v[16];
    else
        return std::nullopt;
    auto client = clientRect(w);
    auto outer = frame(w);
    if (!client || !outer)
        return std::nullopt;
    return panefit::Size{width + outer->width - client->width, height + outer->height - client->height};
}

std::vector<std::string> Probe::states(xcb_window_t w)
{
    std::vector<std::string> out;
    Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(
        m_conn, xcb_get_property(m_conn, 0, w, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 32), nullptr));
    if (!r)
        return out;
    auto* atoms = static_cast<xcb_atom_t*>(xcb_get_property_value(r.p));
    for (int i = 0; i < xcb_get_property_value_length(r.p) / 4; ++i) {
        Reply<xcb_get_atom_name_reply_t> n(xcb_get_atom_name_reply(m_conn, xcb_get_atom_name(m_conn, atoms[i]), nullptr));
        if (n)
            out.emplace_back(xcb_get_atom_name_name(n.p), static_cast<std::size_t>(xcb_get_atom_name_name_length(n.p)));
    }
    return out;
}

void Probe::maximize(xcb_window_t w)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = w;
    message.type = atom("_NET_WM_STATE");
    message.data.data32[0] = 1; // add
    message.data.data32[1] = atom("_NET_WM_STATE_MAXIMIZED_VERT");
    message.data.data32[2] = atom("_NET_WM_STATE_MAXIMIZED_HORZ");
    message.data.data32[3] = 2; // a pager or tool acting for the user
    xcb_send_event(m_conn, 0, m_root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(m_conn);
}

bool Probe::pingWindowManager(std::chrono::milliseconds limit)
{
    // A configure request for an unmapped window of ours goes to the window manager, which
    // passes it on to the server: its notice says the manager reads its requests.
    xcb_window_t w = xcb_generate_id(m_conn);
    std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_create_window(m_conn, XCB_COPY_FROM_PARENT, w, m_root, -50, -50, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    auto deadline = Clock::now() + limit;
    bool answered = false;
    for (std::uint32_t width = 2; !answered && Clock::now() < deadline && ok(); ++width) {
        xcb_configure_window(m_conn, w, XCB_CONFIG_WINDOW_WIDTH, &width);
        xcb_flush(m_conn);
        auto next = Clock::now() + std::chrono::milliseconds(100);
        while (!answered && Clock::now() < next) {
            pollfd p{xcb_get_file_descriptor(m_conn), POLLIN, 0};
            poll(&p, 1, 20);
            while (xcb_generic_event_t* e = xcb_poll_for_event(m_conn)) {
                if ((e->response_type & 0x7f) == XCB_CONFIGURE_NOTIFY) {
                    auto* n = reinterpret_cast<xcb_configure_notify_event_t*>(e);
                    answered = answered || (n->window == w && n->width == width);
                }
                std::free(e);
            }
        }
    }
    xcb_destroy_window(m_conn, w);
    xcb_flush(m_conn);
    return answered;
}

std::uint8_t Probe::keycode(std::uint32_t keysym)
{
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(m_conn);
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
    std::uint8_t code = codes ? codes[0] : 0;
    std::free(codes);
    xcb_key_symbols_free(symbols);
    return code;
}

void Probe::key(std::uint32_t keysym, bool press)
{
    xcb_test_fake_input(m_conn, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode(keysym), XCB_CURRENT_TIME, XCB_NONE, 0,
                        0, 0);
    Reply<xcb_get_input_focus_reply_t> r(xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr));
}

bool Probe::grabKey(std::uint32_t keysym, std::uint16_t modifiers) { return grabKeycode(keycode(keysym), modifiers); }

bool Probe::grabKeycode(std::uint8_t code, std::uint16_t modifiers)
{
    xcb_generic_error_t* error = xcb_request_check(
        m_conn, xcb_grab_key_checked(m_conn, 1, m_root, modifiers, code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    bool ok = error == nullptr;
    std::free(error);
    return ok;
}

void Probe::ungrabKeycode(std::uint8_t code, std::uint16_t modifiers)
{
    xcb_ungrab_key(m_conn, code, m_root, modifiers);
    Reply<xcb_get_input_focus_reply_t> r(xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr));
}

bool Probe::heldByAnother(std::uint8_t code, std::uint16_t modifiers)
{
    if (!grabKeycode(code, modifiers))
        return true;
    ungrabKeycode(code, modifiers);
    return false;
}

bool Probe::keyboardGrabbed()
{
    auto* r = xcb_grab_keyboard_reply(
        m_conn, xcb_grab_keyboard(m_conn, 0, root(), XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr);
    const bool grabbed = !r || r->status != XCB_GRAB_STATUS_SUCCESS;
    std::free(r);
    if (!grabbed) {
        xcb_ungrab_keyboard(m_conn, XCB_CURRENT_TIME);
        // A round trip: a flushed release may still wait in the server's queue behind a grab
        // that the program under test asks for right after this returns (refused as taken).
        Reply<xcb_get_input_focus_reply_t> sync(xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr));
    }
    return grabbed;
}

std::uint8_t Probe::unusedKeycode()
{
    const xcb_setup_t* setup = xcb_get_setup(m_conn);
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(m_conn);
    std::uint8_t found = 0;
    for (int code = setup->max_keycode; code >= setup->min_keycode && !found; --code) {
        bool empty = true;
        for (int column = 0; column < 4 && empty; ++column)
            empty = xcb_key_symbols_get_keysym(symbols, static_cast<xcb_keycode_t>(code), column) == XCB_NO_SYMBOL;
        if (empty)
            found = static_cast<std::uint8_t>(code);
    }
    xcb_key_symbols_free(symbols);
    return found;
}

bool Probe::waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    auto deadline = Clock::now() + limit;
    for (;;) {
        if (done())
            return true;
        if (Clock::now() >= deadline || !ok())
            return false;
        // Wake on any event of ours (the root's properties change as windows come and go), and
        // look again every 20 ms for changes that send us none.
        pollfd p{xcb_get_file_descriptor(m_conn), POLLIN, 0};
        poll(&p, 1, 20);
        while (xcb_generic_event_t* e = xcb_poll_for_event(m_conn))
            std::free(e);
    }
}

std::optional<xcb_window_t> Probe::waitForWindow(const std::string& klass, std::chrono::milliseconds limit)
{
    std::optional<xcb_window_t> found;
    waitUntil(
        [&] {
            auto list = windowsOfClass(klass);
            if (list.size() == 1 && frame(list[0]))
                found = list[0];
            return found.has_value();
        },
        limit);
    return found;
}

} // namespace panefit::e2e
