// What a user feels on a real X server: from a hot key (an XTest key press) to a verified move
// through Panefit's engine, and through the running panefit program, against two references: the
// fair floor, a bare xcb program (hot_key_floor) that grabs the same keys and answers the same
// press with one _NET_MOVERESIZE_WINDOW for the focused window, and the bare request without any
// key or grab, with a wait for the configure notice that shows the window there; beside one
// xdotool process per move, and the time to place a 12-window layout on two monitors against the
// sum of 12 bare moves. Through the engine also one press, and three presses 60 ms apart, each
// with its report (which comes once the moved window has kept still, two seconds after the move
// at the soonest): from the press until the window is seen there and until the report. One
// private Xvfb per window manager, each run in turn, then a table of all of them.
//
//   x11_latency_bench [--wm NAME] [--rounds N] [moves]
//       NAME: one of the session's window managers, or "all" for every installed one, the
//       default; at least 50 moves, 300 by default (p95 wants 200 or more); N rounds of the one
//       press and of the three presses, at least 10, 20 by default (about 2.5 s each).

#include "press_figures.h"

#include "e2e/x_session.h"
#include "engine/geometry.h"
#include "engine/layout_engine.h"
#include "engine/placement.h"
#include "engine/screens.h"
#include "engine/window_manager.h"
#include "engine/window_watcher.h"
#include "platform/linux/poll_loop.h"
#include "platform/x11/desktop.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <poll.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace panefit;
using SteadyClock = std::chrono::steady_clock;

namespace {

double ms(SteadyClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Figures {
    double p50 = 0, p95 = 0;
};

Figures percentiles(std::vector<double> v)
{
    if (v.empty())
        return {};
    std::sort(v.begin(), v.end());
    auto at = [&](double q) { return v[std::min(v.size() - 1, static_cast<std::size_t>(std::ceil(q * v.size())) - 1)]; };
    return {at(0.50), at(0.95)};
}

// A phase's figures, or that it has none: an empty phase is never shown as a time.
void print(const char* what, const std::vector<double>& times)
{
    if (times.empty()) {
        std::printf("%-44s no figures: the phase did not run to the end\n", what);
        return;
    }
    const Figures f = percentiles(times);
    std::printf("%-44s p50 %8.3f ms   p95 %8.3f ms   (n = %zu)\n", what, f.p50, f.p95, times.size());
}

// A press phase's three figures at p50 and p90, or that it has none.
void printPresses(const char* what, const bench::PressTimes& times)
{
    std::printf("%s\n", what);
    if (times.move.empty()) {
        std::printf("  no figures: the phase did not run to the end\n");
        return;
    }
    auto line = [](const char* label, const std::vector<double>& v) {
        const bench::Quantiles q = bench::quantiles(v);
        std::printf("  %-42s p50 %8.3f ms   p90 %8.3f ms   (n = %zu)\n", label, q.p50, q.p90, v.size());
    };
    line("hot key -> window seen there", times.move);
    line("hot key -> perform() returned", times.returned);
    line("hot key -> report", times.report);
}

// a / b at p50 and p95, when both phases have figures.
void printRatio(const char* what, const std::vector<double>& a, const std::vector<double>& b)
{
    if (a.empty() || b.empty())
        return;
    const Figures fa = percentiles(a), fb = percentiles(b);
    std::printf("%-32s p50 %6.2fx   p95 %6.2fx\n", what, fa.p50 / fb.p50, fa.p95 / fb.p95);
}

// Waits for a ConfigureNotify of `w` on `c` that `wanted` accepts; false after `limit`.
bool waitConfigure(xcb_connection_t* c, xcb_window_t w, std::chrono::milliseconds limit,
                   const std::function<bool(const xcb_configure_notify_event_t&)>& wanted)
{
    auto deadline = SteadyClock::now() + limit;
    for (;;) {
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            bool hit = false;
            if ((e->response_type & 0x7f) == XCB_CONFIGURE_NOTIFY) {
                auto* notify = reinterpret_cast<xcb_configure_notify_event_t*>(e);
                hit = notify->window == w && wanted(*notify);
            }
            std::free(e);
            if (hit)
                return true;
        }
        auto left = deadline - SteadyClock::now();
        if (left <= SteadyClock::duration::zero())
            return false;
        pollfd p{xcb_get_file_descriptor(c), POLLIN, 0};
        poll(&p, 1, static_cast<int>(std::max<long long>(1, std::chrono::ceil<std::chrono::milliseconds>(left).count())));
    }
}

// Any ConfigureNotify of `w`, at most one second.
bool waitConfigure(xcb_connection_t* c, xcb_window_t w)
{
    return waitConfigure(c, w, std::chrono::seconds(1), [](const xcb_configure_notify_event_t&) { return true; });
}

void moveResize(e2e::Probe& probe, xcb_window_t w, const Rect& outer, int l, int r, int t, int b)
{
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = w;
    ev.type = probe.atom("_NET_MOVERESIZE_WINDOW");
    ev.data.data32[0] = 1 | (0xFu << 8) | (2u << 12);
    ev.data.data32[1] = static_cast<std::uint32_t>(outer.x);
    ev.data.data32[2] = static_cast<std::uint32_t>(outer.y);
    ev.data.data32[3] = static_cast<std::uint32_t>(outer.width - l - r);
    ev.data.data32[4] = static_cast<std::uint32_t>(outer.height - t - b);
    xcb_send_event(probe.raw(), 0, probe.root(), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&ev));
    xcb_flush(probe.raw());
}

// Every client area the test window takes, as a connection of the benchmark's own sees it: on a
// thread of its own, so that the moment a move lands is taken while the engine, on the main
// thread, may still be busy with the press that made it. Each configure notice is taken as it
// comes (its size; its place in the root when the manager sent it, else the last place known),
// and the area is read back after it, as the other phases do. A manager that is slow may apply
// two moves in one go: the read after the first notice then finds the second's frame, while the
// notice still shows the first.
class LandWatch {
public:
    using Sighting = bench::Sightings<e2e::ServerRect>::Sighting;

    LandWatch(const std::string& display, xcb_window_t window) : m_probe(display), m_window(window)
    {
        std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_probe.raw(), window, XCB_CW_EVENT_MASK, &mask);
        record(); // a round trip: the selection is in place before the first press
        m_thread = std::thread([this] { run(); });
    }
    ~LandWatch()
    {
        m_stop = true;
        m_thread.join();
    }
    LandWatch(const LandWatch&) = delete;
    LandWatch& operator=(const LandWatch&) = delete;

    void clear() { m_sightings.clear(); }
    std::vector<Sighting> seen() const { return m_sightings.seen(); }
    // Whether the window was last seen at one of `rects`.
    bool atOneOf(const std::vector<e2e::ServerRect>& rects) const
    {
        const auto seen = m_sightings.seen();
        return !seen.empty() && std::find(rects.begin(), rects.end(), seen.back().second) != rects.end();
    }
    // When the window was first seen at `rect` at or after `from`.
    std::optional<SteadyClock::time_point> first(const e2e::ServerRect& rect, SteadyClock::time_point from) const
    {
        for (const auto& [at, r] : m_sightings.seen())
            if (at >= from && r == rect)
                return at;
        return std::nullopt;
    }

private:
    void run()
    {
        xcb_connection_t* c = m_probe.raw();
        pollfd p{xcb_get_file_descriptor(c), POLLIN, 0};
        while (!m_stop && !xcb_connection_has_error(c)) {
            bool changed = false;
            while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
                const auto* notice = reinterpret_cast<const xcb_configure_notify_event_t*>(e);
                if ((e->response_type & 0x7f) == XCB_CONFIGURE_NOTIFY && notice->window == m_window) {
                    changed = true;
                    noticed(*notice, (e->response_type & 0x80) != 0);
                }
                std::free(e);
            }
            if (changed)
                record(); // and look again: notices may have come in with the answer
            else
                poll(&p, 1, 20);
        }
    }
    // A notice from the server is the window's new size, and its place in its frame; one the
    // manager sent is its place in the root.
    void noticed(const xcb_configure_notify_event_t& notice, bool sent)
    {
        e2e::ServerRect rect = m_last;
        if (sent)
            rect = {notice.x, notice.y, notice.width, notice.height};
        else
            rect.width = notice.width, rect.height = notice.height;
        add(SteadyClock::now(), rect);
    }
    // Reads the client area back, as the other phases do after a notice.
    void record()
    {
        if (const auto rect = m_probe.clientRect(m_window))
            add(SteadyClock::now(), *rect);
    }
    void add(SteadyClock::time_point at, const e2e::ServerRect& rect)
    {
        m_last = rect; // only the watch's thread uses it
        m_sightings.add(at, rect);
    }

    e2e::Probe m_probe;
    xcb_window_t m_window;
    std::thread m_thread;
    std::atomic<bool> m_stop = false;
    bench::Sightings<e2e::ServerRect> m_sightings;
    e2e::ServerRect m_last; // the area last seen, kept across clear()
};

// When the window was first seen at each of `wanted` in turn, each at or after its press; nothing
// when it was not, in that order.
std::optional<std::array<SteadyClock::time_point, 3>> seenInOrder(const std::vector<LandWatch::Sighting>& sightings,
                                                                 const std::array<SteadyClock::time_point, 3>& presses,
                                                                 const std::array<e2e::ServerRect, 3>& wanted)
{
    std::array<SteadyClock::time_point, 3> seen{};
    std::size_t next = 0;
    for (std::size_t k = 0; k < wanted.size(); ++k) {
        while (next < sightings.size() && !(sightings[next].first >= presses[k] && sightings[next].second == wanted[k]))
            ++next;
        if (next == sightings.size())
            return std::nullopt;
        seen[k] = sightings[next].first;
    }
    return seen;
}

// What the window was seen at, and when from `start`, for a failure.
std::string sightingsText(const std::vector<LandWatch::Sighting>& sightings, SteadyClock::time_point start)
{
    std::string out;
    for (const auto& [at, rect] : sightings)
        out += " " + std::to_string(rect.x) + "," + std::to_string(rect.y) + " " + std::to_string(rect.width) + "x" +
               std::to_string(rect.height) + " at +" + std::to_string(int(ms(at - start))) + " ms";
    return out;
}

struct Summary {
    std::string manager;
    // Hot key to verified move through the engine and through the panefit program, the fair
    // floor, and the bare request; each empty when its phase did not run to the end.
    std::vector<double> engine, program, floor, bare;
    // Through the engine, each with its report: one press, and the third of three presses 60 ms
    // apart; empty when the phase did not run to the end.
    bench::PressTimes single, burst;
    // The panefit program: the third of three presses 60 ms apart until the window is seen there.
    std::vector<double> programThird;
    std::vector<std::string> failures; // one line per phase that did not run to the end
};

Summary runUnder(const std::string& wm, int moves, int rounds, const std::filesystem::path& workDir);

// "12.34" or "-" when a phase has no figures.
std::string cell(const std::vector<double>& v, bool p95)
{
    if (v.empty())
        return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", p95 ? percentiles(v).p95 : percentiles(v).p50);
    return text;
}

std::string ratio(const std::vector<double>& a, const std::vector<double>& b, bool p95)
{
    if (a.empty() || b.empty())
        return "-";
    const Figures fa = percentiles(a), fb = percentiles(b);
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", p95 ? fa.p95 / fb.p95 : fa.p50 / fb.p50);
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    int moves = 300, rounds = 20;
    std::string which = "all";
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--wm" && i + 1 < argc)
            which = argv[++i];
        else if (a == "--rounds" && i + 1 < argc)
            rounds = std::max(10, std::atoi(argv[++i]));
        else
            moves = std::max(50, std::atoi(argv[i]));
    }
    std::vector<std::string> managers;
    for (const auto& m : e2e::XSession::windowManagers())
        if ((which == "all" || which == m) && e2e::XSession::installed(m))
            managers.push_back(m);
    if (managers.empty()) {
        std::fprintf(stderr, "x11_latency_bench: no installed window manager called %s\n", which.c_str());
        return 2;
    }

    // A folder of its own for the sessions, each of which brings its own home, XDG folders and bus.
    std::string pattern = (std::filesystem::temp_directory_path() / "panefit-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        return 1;
    // Removed on every way out, after the sessions have ended their programs.
    struct RemoveFolder {
        std::filesystem::path path;
        ~RemoveFolder()
        {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } removeFolder{pattern};

    std::vector<Summary> all;
    for (const auto& m : managers)
        all.push_back(runUnder(m, moves, rounds, removeFolder.path));

    std::printf("\nHot key -> window there (ms), against the fair floor (hot_key_floor: the same keys, grab and\n"
                "press, one _NET_MOVERESIZE_WINDOW for the focused window) and the bare request without a key:\n");
    std::printf("%-9s %8s %8s %8s %8s %8s %8s %8s %8s | %6s %6s %6s %6s | %6s %6s %6s %6s\n", "manager", "floor50",
                "floor95", "prog50", "prog95", "engine50", "engine95", "bare50", "bare95", "pr/fl", "p95", "en/fl",
                "p95", "pr/ba", "p95", "en/ba", "p95");
    int status = 0;
    for (const Summary& s : all) {
        std::printf("%-9s %8s %8s %8s %8s %8s %8s %8s %8s | %6s %6s %6s %6s | %6s %6s %6s %6s\n", s.manager.c_str(),
                    cell(s.floor, false).c_str(), cell(s.floor, true).c_str(), cell(s.program, false).c_str(),
                    cell(s.program, true).c_str(), cell(s.engine, false).c_str(), cell(s.engine, true).c_str(),
                    cell(s.bare, false).c_str(), cell(s.bare, true).c_str(), ratio(s.program, s.floor, false).c_str(),
                    ratio(s.program, s.floor, true).c_str(), ratio(s.engine, s.floor, false).c_str(),
                    ratio(s.engine, s.floor, true).c_str(), ratio(s.program, s.bare, false).c_str(),
                    ratio(s.program, s.bare, true).c_str(), ratio(s.engine, s.bare, false).c_str(),
                    ratio(s.engine, s.bare, true).c_str());
        for (const std::string& f : s.failures)
            std::printf("%-9s   %s\n", "", f.c_str());
        status = s.failures.empty() ? status : 1;
    }
    std::printf("(pr: the panefit program, en: the engine in this process, fl: the fair floor, ba: the bare request;\n"
                " targets: the program at most 1.2x the floor at p50 and 1.5x at p95)\n");

    std::printf("\nThrough the engine with its report (ms): one press, and the third of three presses 60 ms apart\n"
                "(left half: half, two thirds, third), from the press until the window is seen there, until\n"
                "perform() returned and until the report came:\n");
    std::printf("%-9s %-6s %8s %8s %8s %8s %9s %9s %4s\n", "manager", "press", "move50", "move90", "ret50", "ret90",
                "report50", "report90", "n");
    for (const Summary& s : all) {
        for (const auto& [label, times] : {std::pair{"one", &s.single}, std::pair{"third", &s.burst}}) {
            if (times->move.empty()) {
                std::printf("%-9s %-6s %8s\n", s.manager.c_str(), label, "-");
                continue;
            }
            const auto m = bench::quantiles(times->move), r = bench::quantiles(times->returned),
                       p = bench::quantiles(times->report);
            std::printf("%-9s %-6s %8.3f %8.3f %8.3f %8.3f %9.1f %9.1f %4zu\n", s.manager.c_str(), label, m.p50, m.p90,
                        r.p50, r.p90, p.p50, p.p90, times->move.size());
        }
        if (!s.programThird.empty()) {
            const bench::Quantiles q = bench::quantiles(s.programThird);
            std::printf("%-9s %-6s %8.3f %8.3f %8s %8s %9s %9s %4zu\n", s.manager.c_str(), "prog3", q.p50, q.p90, "", "",
                        "", "", s.programThird.size());
        }
    }
    std::printf("(one: a single press; third: the third of three; prog3: the third of three presses through the\n"
                " panefit program on the session, until the window is seen there)\n");
    return status;
}

namespace {

Summary runUnder(const std::string& wm, int moves, int rounds, const std::filesystem::path& workDir)
{
    Summary summary;
    summary.manager = wm;
    auto fail = [&](std::string why) {
        std::fprintf(stderr, "x11_latency_bench: %s: %s\n", wm.c_str(), why.c_str());
        summary.failures.push_back(std::move(why));
    };
    {
        e2e::XSession session(workDir / ("x-" + wm), 3840, 1200,
                              {{"Left", 0, 0, 1920, 1200, true}, {"Right", 1920, 0, 1920, 1080, false}}, false);
        std::string error = session.error().empty() ? session.startWindowManager(wm) : session.error();
        if (!error.empty()) {
            fail(error);
            return summary;
        }
        // The engine runs in this process, and reads the session's applications and display.
        e2e::ScopedEnvironment environment(session.environment());
        const std::filesystem::path dataHome = session.folders().dataHome;
        e2e::Probe probe(session.display());
        std::string phase = "start"; // named in the backend's diagnostics
        os::PollLoop loop;
        auto desktop = x11::Desktop::open(loop, loop, session.display(), &error);
        if (!desktop) {
            fail(error);
            return summary;
        }
        desktop->onDiagnostic = [&](const std::string& what) {
            std::fprintf(stderr, "x11_latency_bench: %s, %s: %s\n", wm.c_str(), phase.c_str(), what.c_str());
        };
        loop.watch(desktop->fileDescriptor(), [&] { desktop->processPendingEvents(); });
        PlatformServices services = desktop->services();
        WindowWatcher watcher(services.trust, services.windows, services.workspace, loop);
        bench::Reports reports; // outlives the manager and its watches
        WindowManager manager(WindowManager::Options{0, false, 60}, services, watcher, loop, loop);
        LayoutEngine engine(services, loop, loop, "en_US");

        session.spawn({PANEFIT_TEST_CLIENT, "--class", "BenchWindow", "--geometry", "600x400+100+100"}, "bench-window");
        auto window = probe.waitForWindow("BenchWindow");
        if (!window) {
            fail("the test window did not appear");
            return summary;
        }
        // Every phase moves the focused window: it must be the test window before the first
        // press. mutter, busy, can drop the activation of a window it has only just mapped (it
        // is not shown yet), so the request is repeated until the window is active.
        auto focus = [&] {
            for (int attempt = 0; attempt < 5; ++attempt) {
                desktop->windows().setFocused(Element{*window}, true);
                if (probe.waitUntil([&] { return probe.activeWindow() == *window; }, std::chrono::seconds(1)))
                    return true;
            }
            auto active = probe.activeWindow();
            std::fprintf(stderr, "x11_latency_bench: %s: the active window is 0x%x, not the test window 0x%x\n", wm.c_str(),
                         active ? *active : 0u, *window);
            return false;
        };
        if (!focus())
            fail("the test window did not get the focus");

        // The test window's decorations, and the frames the phases move it to.
        auto outer = probe.frame(*window);
        auto client = probe.clientRect(*window);
        if (!outer || !client) {
            fail("the test window's frame could not be read");
            return summary;
        }
        const int l = client->x - outer->x, t = client->y - outer->y;
        const int r = outer->width - client->width - l, b = outer->height - client->height - t;
        const Rect visible = screens::all(desktop->displays())[0].visibleFrame;
        auto frameOf = [&](Placement p) { return geometry::frameFor(*placement::unitRect(p), visible, 0); };
        const Rect leftHalf = frameOf(Placement::leftHalf), rightHalf = frameOf(Placement::rightHalf);
        auto clientAt = [&](const Rect& frame) {
            return e2e::ServerRect{int(frame.x) + l, int(frame.y) + t, int(frame.width) - l - r, int(frame.height) - t - b};
        };

        // 1. Hot key to verified move through the engine: Ctrl+Alt+Shift+F12, which no window
        // manager binds. What a press does is the phase's.
        const std::uint32_t controlL = 0xffe3, altL = 0xffe9, shiftL = 0xffe1, f12 = 0xffc9;
        auto place = [&](Placement p) { reports.perform(manager, p); };
        std::vector<bench::Reports::Heard>& heard = reports.heard;
        std::vector<SteadyClock::time_point>& returned = reports.returned;
        auto concluded = [&] { return reports.concluded(manager); };
        bool placeLeft = false;
        std::function<void()> onPress = [&] {
            placeLeft = !placeLeft;
            place(placeLeft ? Placement::leftHalf : Placement::rightHalf);
        };
        std::optional<SteadyClock::time_point> done;
        SteadyClock::time_point pressed{};
        auto hotKey = desktop->hotKeys().registerHotKey(111, 0x20000 | 0x40000 | 0x80000, [&] {
            pressed = SteadyClock::now();
            onPress();
            done = SteadyClock::now();
        });
        if (!hotKey.isRegistered())
            fail("the engine's hot key was refused");
        phase = "engine hot key";
        std::vector<double> delivery;
        std::size_t failuresBefore = summary.failures.size();
        probe.key(controlL, true);
        probe.key(altL, true);
        probe.key(shiftL, true);
        for (int i = 0; i < moves + 10 && hotKey.isRegistered(); ++i) {
            done.reset();
            heard.clear();
            auto start = SteadyClock::now();
            probe.key(f12, true);
            if (!loop.runUntil([&] { return done.has_value(); }, std::chrono::seconds(5))) {
                fail("engine hot key: press " + std::to_string(i + 1) + " did not reach the engine");
                break;
            }
            probe.key(f12, false);
            // As for the bare moves below: the window manager finishes with this move (a
            // compositing manager paints it) before the next key press.
            probe.pingWindowManager(std::chrono::seconds(1));
            if (std::string why = concluded(); !why.empty()) {
                fail("engine hot key: move " + std::to_string(i + 1) + ": " + why);
                break;
            }
            if (i >= 10) { // the first moves warm caches up
                summary.engine.push_back(ms(*done - start));
                delivery.push_back(ms(pressed - start));
            }
        }
        if (summary.failures.size() > failuresBefore)
            summary.engine.clear(); // a phase cut short is no figure

        // Each press of the next two phases waits for its report, which comes two seconds after
        // the move at the soonest: a round each, after one that warms up.
        std::optional<LandWatch> land;
        land.emplace(session.display(), *window);
        auto runTill = [&](SteadyClock::time_point when) {
            loop.runUntil([&] { return SteadyClock::now() >= when; },
                          std::chrono::duration_cast<Duration>(when - SteadyClock::now()) + std::chrono::milliseconds(1));
        };

        // 1b. One press: until the benchmark's own connection sees the window there, until
        // perform() returned, and until the report came.
        phase = "engine single press";
        failuresBefore = summary.failures.size();
        for (int i = 0; i < rounds + 1 && hotKey.isRegistered(); ++i) {
            reports.clear();
            done.reset();
            land->clear();
            const Rect target = placeLeft ? rightHalf : leftHalf; // the press turns placeLeft
            const auto start = SteadyClock::now();
            probe.key(f12, true);
            const bool handled = loop.runUntil([&] { return done.has_value(); }, std::chrono::seconds(5));
            probe.key(f12, false);
            std::string why;
            std::optional<SteadyClock::time_point> seen;
            if (!handled)
                why = "the press did not reach the engine";
            else if (!loop.runUntil([&] { return !heard.empty(); }, std::chrono::seconds(10)))
                why = "the move was not reported";
            else
                why = bench::reportFault(heard[0].outcome, target);
            if (why.empty() && !(seen = land->first(clientAt(target), start)))
                why = "the benchmark's connection never saw the window at " + bench::text(target);
            if (!why.empty()) {
                fail("engine single press: round " + std::to_string(i + 1) + ": " + why);
                break;
            }
            if (i >= 1)
                summary.single.add(start, *seen, returned[0], heard[0].at);
            probe.pingWindowManager(std::chrono::seconds(1));
        }
        if (summary.failures.size() > failuresBefore)
            summary.single.clear();

        // 1c. Three presses 60 ms apart (each held 30 ms), the left half each time with cycling
        // on: the window goes to the left half, two thirds and third, each move at its press, not
        // after the report of the one before. The figures are the third press's; each report must
        // name the frame its press left, which the next press reads when it ends that watch.
        phase = "engine three presses";
        failuresBefore = summary.failures.size();
        manager.options.cycling = true;
        const std::array<Rect, 3> cycle{leftHalf, frameOf(Placement::leftTwoThirds), frameOf(Placement::leftThird)};
        const std::array<e2e::ServerRect, 3> cycleSeen{clientAt(cycle[0]), clientAt(cycle[1]), clientAt(cycle[2])};
        const std::vector<e2e::ServerRect> rightSide{clientAt(rightHalf), clientAt(frameOf(Placement::rightTwoThirds)),
                                                     clientAt(frameOf(Placement::rightThird))};
        onPress = [&] { place(Placement::leftHalf); };
        for (int i = 0; i < rounds + 1 && hotKey.isRegistered(); ++i) {
            // From the right half (or, cycling, the right two thirds or third), outside the left
            // half's cycle.
            heard.clear();
            place(Placement::rightHalf);
            loop.runUntil([&] { return land->atOneOf(rightSide); }, std::chrono::seconds(2));
            probe.pingWindowManager(std::chrono::seconds(1));
            if (std::string why = concluded(); !why.empty()) {
                fail("engine three presses: round " + std::to_string(i + 1) + ": the move to the right half: " + why);
                break;
            }
            reports.clear();
            land->clear();
            std::array<SteadyClock::time_point, 3> presses{};
            const auto first = SteadyClock::now();
            for (std::size_t k = 0; k < presses.size(); ++k) {
                runTill(first + k * bench::burstSpacing);
                presses[k] = SteadyClock::now();
                probe.key(f12, true);
                runTill(presses[k] + std::chrono::milliseconds(30));
                probe.key(f12, false);
            }
            loop.runUntil([&] { return heard.size() >= 3; }, std::chrono::seconds(10));
            std::string why = bench::burstFault(presses, reports, cycle);
            // The benchmark's connection saw the cycle's frames in order, each after its press.
            std::optional<std::array<SteadyClock::time_point, 3>> seen;
            if (why.empty() && !(seen = seenInOrder(land->seen(), presses, cycleSeen))) {
                why = "the window was not seen at the cycle's frames in order; seen:" +
                      sightingsText(land->seen(), presses[0]) + "; reported:";
                for (const auto& h : heard)
                    why += " " + bench::text(h.outcome.record->to) + " at +" + std::to_string(int(ms(h.at - presses[0]))) +
                           " ms";
            }
            if (!why.empty()) {
                fail("engine three presses: round " + std::to_string(i + 1) + ": " + why);
                break;
            }
            if (i >= 1)
                summary.burst.add(presses[2], (*seen)[2], returned[2], heard[2].at);
            probe.pingWindowManager(std::chrono::seconds(1));
        }
        if (summary.failures.size() > failuresBefore)
            summary.burst.clear();
        manager.options.cycling = false;
        onPress = [] {};
        land.reset();

        probe.key(f12, false);
        probe.key(shiftL, false);
        probe.key(altL, false);
        probe.key(controlL, false);
        loop.runUntil([] { return false; }, std::chrono::milliseconds(50));
        desktop->hotKeys().unregisterHotKey(hotKey.id);

        // The engine alone, without the key press and its keyboard grab.
        phase = "engine alone";
        std::vector<double> engineOnly;
        for (int i = 0; i < moves + 10; ++i) {
            placeLeft = !placeLeft;
            heard.clear();
            auto start = SteadyClock::now();
            place(placeLeft ? Placement::leftHalf : Placement::rightHalf);
            const auto moved = SteadyClock::now();
            probe.pingWindowManager(std::chrono::seconds(1));
            if (std::string why = concluded(); !why.empty()) {
                fail("engine alone: move " + std::to_string(i + 1) + ": " + why);
                engineOnly.clear();
                break;
            }
            if (i >= 10)
                engineOnly.push_back(ms(moved - start));
        }

        // 2. The bare round trip: one _NET_MOVERESIZE_WINDOW and its configure notice.
        std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(probe.raw(), *window, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(probe.raw());
        outer = probe.frame(*window);
        if (!outer) {
            fail("the test window's frame could not be read");
            return summary;
        }
        // Until the window is there: some managers first answer with a notice of where it still
        // is and move it on their next frame.
        auto waitThere = [&](const e2e::ServerRect& asked) {
            bool there = false;
            while (!there && waitConfigure(probe.raw(), *window))
                there = probe.clientRect(*window) == asked;
            return there;
        };
        // Every move must change the frame, or no notice comes: start with the half it is not in.
        bool bareLeft = outer->x != int(leftHalf.x);
        for (int i = 0; i < moves + 10; ++i) {
            auto start = SteadyClock::now();
            const Rect& target = bareLeft ? leftHalf : rightHalf;
            moveResize(probe, *window, target, l, r, t, b);
            bareLeft = !bareLeft;
            if (!waitThere(clientAt(target))) {
                fail("bare: move " + std::to_string(i + 1) + " did not arrive");
                summary.bare.clear();
                break;
            }
            if (i >= 10)
                summary.bare.push_back(ms(SteadyClock::now() - start));
            // Let the window manager finish the move before the next one.
            probe.pingWindowManager(std::chrono::seconds(1));
            while (xcb_generic_event_t* e = xcb_poll_for_event(probe.raw()))
                std::free(e);
        }

        // 3. One xdotool process per move.
        std::vector<double> xdotool;
        std::string id = std::to_string(*window);
        for (int i = 0; i < moves / 4 + 2; ++i) {
            const Rect& f = bareLeft ? leftHalf : rightHalf;
            bareLeft = !bareLeft;
            auto start = SteadyClock::now();
            int rc = session.run({"xdotool", "windowsize", "--sync", id, std::to_string(int(f.width - l - r)),
                                  std::to_string(int(f.height - t - b)), "windowmove", "--sync", id,
                                  std::to_string(int(f.x)), std::to_string(int(f.y))});
            if (rc != 0) {
                xdotool.clear();
                break;
            }
            if (i >= 2)
                xdotool.push_back(ms(SteadyClock::now() - start));
        }

        // 4. The hot keys of a program on this session: Ctrl+Alt+Super+Left and
        // Ctrl+Alt+Super+Right in turn, from the XTest press until the window is where it was
        // asked to go, measured as the bare round trip is; `logged(n)` tells when the program has
        // finished its n-th move, so that no press waits behind the last one. The panefit program
        // logs a move at its report, once the window has kept still (two seconds) or when the next
        // press ends that watch: its log is a move `behind`, and a pause of 50 ms after each move
        // lets it finish (its read back) before the next press. Run while the test window is the
        // only client, as in 1. First the fair floor, then the panefit program.
        const std::uint32_t superL = 0xffeb, leftArrow = 0xff51, rightArrow = 0xff53;
        auto lines = [](const std::filesystem::path& file, const std::string& wanted) {
            std::ifstream in(file);
            std::string line;
            int n = 0;
            while (std::getline(in, line))
                n += line.find(wanted) != std::string::npos;
            return n;
        };
        auto pressMoves = [&](const std::string& what, const std::function<bool(int)>& logged, int behind) {
            std::vector<double> times;
            if (!focus()) {
                fail(what + ": the test window did not get the focus");
                return times;
            }
            probe.key(controlL, true);
            probe.key(altL, true);
            probe.key(superL, true);
            // The left and right halves in turn, as the bare round trip moves; the window is on one.
            bool toLeft = probe.clientRect(*window).value_or(e2e::ServerRect{}).x != clientAt(leftHalf).x;
            for (int i = 0; i < moves + 10; ++i) {
                while (xcb_generic_event_t* e = xcb_poll_for_event(probe.raw()))
                    std::free(e);
                const e2e::ServerRect asked = clientAt(toLeft ? leftHalf : rightHalf);
                const std::uint32_t key = toLeft ? leftArrow : rightArrow;
                toLeft = !toLeft;
                auto start = SteadyClock::now();
                probe.key(key, true);
                if (!waitThere(asked)) {
                    fail(what + ": move " + std::to_string(i + 1) + " did not arrive");
                    times.clear();
                    break;
                }
                if (i >= 10)
                    times.push_back(ms(SteadyClock::now() - start));
                probe.key(key, false);
                if (!probe.waitUntil([&] { return logged(i + 1 - behind); }, std::chrono::seconds(5))) {
                    fail(what + ": move " + std::to_string(i + 1 - behind) + " was not finished");
                    times.clear();
                    break;
                }
                if (behind > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                probe.pingWindowManager(std::chrono::seconds(1));
            }
            probe.key(superL, false);
            probe.key(altL, false);
            probe.key(controlL, false);
            if (!times.empty() && !probe.waitUntil([&] { return logged(moves + 10); }, std::chrono::seconds(5))) {
                fail(what + ": the last move was not finished");
                times.clear();
            }
            return times;
        };
        // Three presses of Ctrl+Alt+Super+Left 60 ms apart (each held 30 ms), from the right half
        // (or, cycling, the right two thirds or third): until the window is seen at the left third,
        // after the half and the two thirds.
        // Each press ends the watch of the one before, so every round logs four moves (the one
        // to the right half too), the last at its report.
        auto pressThree = [&](const std::string& what, const std::function<bool(int)>& logged, int before) {
            std::vector<double> times;
            if (!focus()) {
                fail(what + ": the test window did not get the focus");
                return times;
            }
            LandWatch land(session.display(), *window);
            probe.key(controlL, true);
            probe.key(altL, true);
            probe.key(superL, true);
            for (int i = 0; i < rounds + 1; ++i) {
                // Held until the window is there, as in the phase before: icewm takes the first key
                // pressed after Super (its menu key), and the program has that key's repeat.
                const auto reset = SteadyClock::now();
                probe.key(rightArrow, true);
                const bool there = probe.waitUntil([&] { return land.atOneOf(rightSide); }, std::chrono::seconds(2));
                probe.key(rightArrow, false);
                if (!there) {
                    fail(what + ": round " + std::to_string(i + 1) + ": the move to the right did not arrive; seen:" +
                         sightingsText(land.seen(), reset));
                    times.clear();
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                probe.pingWindowManager(std::chrono::seconds(1));
                land.clear();
                std::array<SteadyClock::time_point, 3> presses{};
                const auto first = SteadyClock::now();
                for (std::size_t k = 0; k < presses.size(); ++k) {
                    std::this_thread::sleep_until(first + k * bench::burstSpacing);
                    presses[k] = SteadyClock::now();
                    probe.key(leftArrow, true);
                    std::this_thread::sleep_until(presses[k] + std::chrono::milliseconds(30));
                    probe.key(leftArrow, false);
                }
                probe.waitUntil([&] { return land.first(cycleSeen[2], presses[2]).has_value(); }, std::chrono::seconds(2));
                const auto seen = seenInOrder(land.seen(), presses, cycleSeen);
                if (!seen) {
                    fail(what + ": round " + std::to_string(i + 1) +
                         ": the window was not seen at the cycle's frames in order; seen:" +
                         sightingsText(land.seen(), presses[0]));
                    times.clear();
                    break;
                }
                if (i >= 1)
                    times.push_back(ms((*seen)[2] - presses[2]));
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                probe.pingWindowManager(std::chrono::seconds(1));
            }
            probe.key(superL, false);
            probe.key(altL, false);
            probe.key(controlL, false);
            if (!times.empty() && !probe.waitUntil([&] { return logged(before + 4 * (rounds + 1)); }, std::chrono::seconds(5))) {
                fail(what + ": not every move was finished");
                times.clear();
            }
            return times;
        };

        {
            const std::filesystem::path log = session.workDir() / "hot-key-floor.moves";
            auto request = [&](const Rect& frame) {
                const e2e::ServerRect c = clientAt(frame);
                return std::to_string(c.x) + "," + std::to_string(c.y) + "," + std::to_string(c.width) + "," +
                       std::to_string(c.height) + "," + std::to_string(int(frame.x)) + "," + std::to_string(int(frame.y));
            };
            const pid_t floorPid =
                session.spawn({HOT_KEY_FLOOR, log.string(), request(leftHalf), request(rightHalf)}, "hot-key-floor");
            // Ready once its grabs are in place: the probe's press of a grabbed key then moves.
            probe.pingWindowManager(std::chrono::seconds(1));
            loop.runUntil([] { return false; }, std::chrono::milliseconds(200));
            summary.floor = pressMoves("fair floor", [&](int n) { return lines(log, "moved") >= n; }, 0);
            session.stop(floorPid);
        }

        {
            std::filesystem::create_directories(dataHome / "Panefit");
            std::ofstream(dataHome / "Panefit" / "settings.json") << R"({"onboardingCompleted": true})";
            const pid_t panefitPid = session.spawn({PANEFIT_EXECUTABLE}, "panefit");
            const auto diagnostics = dataHome / "Panefit" / "diagnostics.jsonl";
            if (!probe.waitUntil([&] { return lines(diagnostics, R"("kind":"launch")") > 0; }, std::chrono::seconds(20)))
                fail("panefit did not start on the session");
            else {
                // Panefit finishes the move (its read-back, activity entry and log line).
                auto logged = [&](int n) { return lines(diagnostics, R"("kind":"move")") >= n; };
                summary.program = pressMoves("panefit program", logged, 1);
                if (!summary.program.empty())
                    summary.programThird = pressThree("panefit program, three presses", logged, moves + 10);
            }
            session.stop(panefitPid); // the layout part measures the engine alone
        }

        // 5. A 12-window layout on two monitors; every application already runs.
        phase = "layout";
        std::filesystem::create_directories(dataHome / "applications");
        std::vector<std::string> ids;
        for (int a = 0; a < 6; ++a) {
            std::string klass = "BenchApp" + std::to_string(a);
            std::string bundle = "org.example.bench" + std::to_string(a);
            std::ofstream(dataHome / "applications" / (bundle + ".desktop"))
                << "[Desktop Entry]\nType=Application\nName=" << klass << "\nExec=" << PANEFIT_TEST_CLIENT
                << " --class " << klass << "\nStartupWMClass=" << klass << "\n";
            session.spawn({PANEFIT_TEST_CLIENT, "--class", klass, "--windows", "2", "--geometry", "300x200+200+200"},
                          klass);
            probe.waitUntil([&] { return probe.windowsOfClass(klass).size() == 2; }, std::chrono::seconds(10));
            ids.push_back(bundle);
        }
        auto makeLayout = [&](bool flipped) {
            WindowLayout layout;
            layout.id = Uuid::random();
            layout.name = "Bench";
            layout.displays = screens::signature(desktop->displays());
            for (int i = 0; i < 12; ++i) {
                int display = i / 6;
                int cell = flipped ? 5 - i % 6 : i % 6;
                Pane p = Pane::fresh(display, {(cell % 3) * oneThird, (cell / 3) * 0.5, oneThird, 0.5}, Uuid::random);
                p.app = AppRef{ids[i / 2], ids[i / 2]};
                layout.panes.push_back(p);
            }
            return layout;
        };
        std::vector<double> layoutTotal, layoutMoves;
        for (int run = 0; run < 6; ++run) {
            std::optional<std::vector<PaneResult>> results;
            SteadyClock::time_point lastPlaced{};
            engine.onPlaced = [&](const AXWindow&, const Rect&) { lastPlaced = SteadyClock::now(); };
            auto start = SteadyClock::now();
            spawn(loop, engine.apply(makeLayout(run % 2 == 1), seconds(8), seconds(20)),
                  [&](std::vector<PaneResult> r) { results = std::move(r); });
            if (!loop.runUntil([&] { return results.has_value(); }, std::chrono::seconds(60))) {
                fail("layout: an apply did not end");
                break;
            }
            auto end = SteadyClock::now();
            int placed = 0;
            for (const auto& pr : *results)
                placed += pr.status.kind == PaneStatus::Kind::placed;
            if (placed != 12) {
                fail("layout: only " + std::to_string(placed) + " of 12 panes placed");
                break;
            }
            layoutTotal.push_back(ms(end - start));
            layoutMoves.push_back(ms(lastPlaced - start));
        }

        std::printf("\nx11_latency_bench on a private Xvfb with %s, %d moves\n\n", wm.c_str(), moves);
        print("Panefit engine: hot key -> verified move", summary.engine);
        print("  of which the key press reaching Panefit", delivery);
        print("Panefit engine: the move alone", engineOnly);
        printPresses("Panefit engine, one press:", summary.single);
        printPresses("Panefit engine, the third of three presses 60 ms apart (half, two thirds, third):",
                     summary.burst);
        print("panefit program: hot key -> window there", summary.program);
        if (summary.programThird.empty()) {
            std::printf("%-44s no figures: the phase did not run to the end\n", "panefit program: third of three presses");
        } else {
            const bench::Quantiles q = bench::quantiles(summary.programThird);
            std::printf("%-44s p50 %8.3f ms   p90 %8.3f ms   (n = %zu)\n", "panefit program: third of three presses",
                        q.p50, q.p90, summary.programThird.size());
        }
        print("fair floor: hot key -> window there", summary.floor);
        print("bare _NET_MOVERESIZE_WINDOW until there", summary.bare);
        print("one xdotool process per move", xdotool);
        std::printf("\n");
        printRatio("panefit program / fair floor", summary.program, summary.floor);
        printRatio("engine hot key / fair floor", summary.engine, summary.floor);
        printRatio("fair floor / bare", summary.floor, summary.bare);
        printRatio("panefit program / bare", summary.program, summary.bare);
        printRatio("engine hot key / bare", summary.engine, summary.bare);
        printRatio("xdotool / bare", xdotool, summary.bare);
        if (!layoutTotal.empty()) {
            auto lt = percentiles(layoutTotal), lm = percentiles(layoutMoves);
            std::printf("\n12-window layout on two monitors (launches excluded), median of %zu applies:\n",
                        layoutTotal.size());
            std::printf("  until the last window was placed   %8.3f ms\n", lm.p50);
            std::printf("  whole apply (stacking pauses too)  %8.3f ms\n", lt.p50);
            if (!summary.bare.empty())
                std::printf("  sum of 12 bare moves (12 x p50)    %8.3f ms\n", 12 * percentiles(summary.bare).p50);
        }
        loop.unwatch(desktop->fileDescriptor());
    }
    return summary;
}

} // namespace
