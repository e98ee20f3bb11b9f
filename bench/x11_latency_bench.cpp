// What a user feels on a real X server: from a hot key (an XTest key press) to a verified move
// through Panefit's engine, and through the running panefit program, against two references: the
// fair floor, a bare xcb program (hot_key_floor) that grabs the same keys and answers the same
// press with one _NET_MOVERESIZE_WINDOW for the focused window, and the bare request without any
// key or grab, with a wait for the configure notice that shows the window there; beside one
// xdotool process per move, and the time to place a 12-window layout on two monitors against the
// sum of 12 bare moves. One private Xvfb per window manager, each run in turn, then a table of
// all of them.
//
//   x11_latency_bench [--wm NAME] [moves]   (NAME: one of the session's window managers, or
//                                            "all" for every installed one, the default;
//                                            at least 50 moves, 300 by default; p95 wants
//                                            200 or more)

#include "e2e/x_session.h"
#include "engine/geometry.h"
#include "engine/layout_engine.h"
#include "engine/screens.h"
#include "engine/window_manager.h"
#include "engine/window_watcher.h"
#include "platform/linux/poll_loop.h"
#include "platform/x11/desktop.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <poll.h>
#include <sys/wait.h>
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

struct Summary {
    std::string manager;
    // Hot key to verified move through the engine and through the panefit program, the fair
    // floor, and the bare request; each empty when its phase did not run to the end.
    std::vector<double> engine, program, floor, bare;
    std::vector<std::string> failures; // one line per phase that did not run to the end
};

Summary runUnder(const std::string& wm, int moves, const std::filesystem::path& workDir);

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
    int moves = 300;
    std::string which = "all";
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--wm" && i + 1 < argc)
            which = argv[++i];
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
        all.push_back(runUnder(m, moves, removeFolder.path));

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
    return status;
}

namespace {

Summary runUnder(const std::string& wm, int moves, const std::filesystem::path& workDir)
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
        WindowManager manager(WindowManager::Options{0, false, 60}, services, watcher, loop, loop, loop);
        LayoutEngine engine(services, loop, loop, loop, "en_US");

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

        // 1. Hot key to verified move through the engine: Ctrl+Alt+Shift+F12, which no window
        // manager binds.
        const std::uint32_t controlL = 0xffe3, altL = 0xffe9, shiftL = 0xffe1, f12 = 0xffc9;
        bool placeLeft = false;
        std::optional<SteadyClock::time_point> done, reported;
        SteadyClock::time_point pressed{};
        std::optional<MoveOutcome> refused;
        // Moves the window; the report comes once it has kept still.
        auto place = [&](Placement p) {
            reported.reset();
            manager.perform(p, [&](const MoveOutcome& outcome, const std::optional<WindowManager::Refusal>&) {
                if (outcome.kind != MoveOutcome::Kind::moved)
                    refused = outcome;
                reported = SteadyClock::now();
            });
        };
        auto describe = [](const MoveOutcome& o) {
            switch (o.kind) {
            case MoveOutcome::Kind::refused:
                return "refused: " + o.message;
            case MoveOutcome::Kind::noWindow:
                return std::string("no focused window");
            default:
                return "outcome " + std::to_string(int(o.kind));
            }
        };
        auto hotKey = desktop->hotKeys().registerHotKey(111, 0x20000 | 0x40000 | 0x80000, [&] {
            placeLeft = !placeLeft;
            pressed = SteadyClock::now();
            place(placeLeft ? Placement::leftHalf : Placement::rightHalf);
            done = SteadyClock::now();
        });
        if (!hotKey.isRegistered())
            fail("the engine's hot key was refused");
        phase = "engine hot key";
        std::vector<double> delivery;
        const std::size_t failuresBefore = summary.failures.size();
        probe.key(controlL, true);
        probe.key(altL, true);
        probe.key(shiftL, true);
        for (int i = 0; i < moves + 10 && hotKey.isRegistered(); ++i) {
            done.reset();
            auto start = SteadyClock::now();
            probe.key(f12, true);
            if (!loop.runUntil([&] { return done.has_value(); }, std::chrono::seconds(5))) {
                fail("engine hot key: press " + std::to_string(i + 1) + " did not reach the engine");
                break;
            }
            if (!loop.runUntil([&] { return reported.has_value(); }, std::chrono::seconds(10))) {
                fail("engine hot key: move " + std::to_string(i + 1) + " was not reported");
                break;
            }
            if (refused) {
                fail("engine hot key: move " + std::to_string(i + 1) + ": " + describe(*refused));
                break;
            }
            if (i >= 10) { // the first moves warm caches up
                summary.engine.push_back(ms(*done - start));
                delivery.push_back(ms(pressed - start));
            }
            probe.key(f12, false);
            // As for the bare moves below: the window manager finishes with this move (a
            // compositing manager paints it) before the next key press.
            probe.pingWindowManager(std::chrono::seconds(1));
        }
        probe.key(f12, false);
        probe.key(shiftL, false);
        probe.key(altL, false);
        probe.key(controlL, false);
        loop.runUntil([] { return false; }, std::chrono::milliseconds(50));
        desktop->hotKeys().unregisterHotKey(hotKey.id);
        if (summary.failures.size() > failuresBefore)
            summary.engine.clear(); // a phase cut short is no figure

        // The engine alone, without the key press and its keyboard grab.
        phase = "engine alone";
        std::vector<double> engineOnly;
        for (int i = 0; i < moves + 10; ++i) {
            placeLeft = !placeLeft;
            auto start = SteadyClock::now();
            refused.reset();
            place(placeLeft ? Placement::leftHalf : Placement::rightHalf);
            const auto moved = SteadyClock::now();
            loop.runUntil([&] { return reported.has_value(); }, std::chrono::seconds(10));
            if (refused || !reported) {
                fail("engine alone: move " + std::to_string(i + 1) + ": " +
                     (refused ? describe(*refused) : std::string("not reported")));
                engineOnly.clear();
                break;
            }
            if (i >= 10)
                engineOnly.push_back(ms(moved - start));
            probe.pingWindowManager(std::chrono::seconds(1));
        }

        // 2. The bare round trip: one _NET_MOVERESIZE_WINDOW and its configure notice.
        std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(probe.raw(), *window, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(probe.raw());
        auto outer = probe.frame(*window);
        auto client = probe.clientRect(*window);
        if (!outer || !client) {
            fail("the test window's frame could not be read");
            return summary;
        }
        int l = client->x - outer->x, t = client->y - outer->y;
        int r = outer->width - client->width - l, b = outer->height - client->height - t;
        auto screens = screens::all(desktop->displays());
        Rect leftHalf = geometry::frameFor({0, 0, 0.5, 1}, screens[0].visibleFrame, 0);
        Rect rightHalf = geometry::frameFor({0.5, 0, 0.5, 1}, screens[0].visibleFrame, 0);
        auto clientAt = [&](const Rect& frame) {
            return e2e::ServerRect{int(frame.x) + l, int(frame.y) + t, int(frame.width) - l - r, int(frame.height) - t - b};
        };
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
        // finished its n-th move, so that no press waits behind the last one. Run while the test
        // window is the only client, as in 1. First the fair floor, then the panefit program.
        const std::uint32_t superL = 0xffeb, leftArrow = 0xff51, rightArrow = 0xff53;
        auto lines = [](const std::filesystem::path& file, const std::string& wanted) {
            std::ifstream in(file);
            std::string line;
            int n = 0;
            while (std::getline(in, line))
                n += line.find(wanted) != std::string::npos;
            return n;
        };
        auto pressMoves = [&](const std::string& what, const std::function<bool(int)>& logged) {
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
                if (!probe.waitUntil([&] { return logged(i + 1); }, std::chrono::seconds(5))) {
                    fail(what + ": move " + std::to_string(i + 1) + " was not finished");
                    times.clear();
                    break;
                }
                probe.pingWindowManager(std::chrono::seconds(1));
            }
            probe.key(superL, false);
            probe.key(altL, false);
            probe.key(controlL, false);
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
            summary.floor = pressMoves("fair floor", [&](int n) { return lines(log, "moved") >= n; });
            session.stop(floorPid);
        }

        {
            std::filesystem::create_directories(dataHome / "Panefit");
            std::ofstream(dataHome / "Panefit" / "settings.json") << R"({"onboardingCompleted": true})";
            const pid_t panefitPid = session.spawn({PANEFIT_EXECUTABLE}, "panefit");
            const auto diagnostics = dataHome / "Panefit" / "diagnostics.jsonl";
            if (!probe.waitUntil([&] { return lines(diagnostics, R"("kind":"launch")") > 0; }, std::chrono::seconds(20)))
                fail("panefit did not start on the session");
            else
                summary.program = pressMoves("panefit program", [&](int n) {
                    // Panefit finishes the move (its read-back, activity entry and log line).
                    return lines(diagnostics, R"("kind":"move")") >= n;
                });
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
        print("panefit program: hot key -> window there", summary.program);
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
