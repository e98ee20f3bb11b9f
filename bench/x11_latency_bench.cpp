// What a user feels on a real X server: from a hot key (an XTest key press) to a verified move
// through Panefit's engine, and through the running panefit program, against a bare
// _NET_MOVERESIZE_WINDOW with a wait for the configure notice that shows the window there, and
// against one xdotool process per move; and the time to place a 12-window layout on two monitors
// against the sum of 12 bare moves. One private Xvfb per window manager, each run in turn, then a
// table of all of them.
//
//   x11_latency_bench [--wm NAME] [moves]   (NAME: one of the session's window managers, or
//                                            "all" for every installed one, the default;
//                                            at least 200 moves, 300 by default)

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

void print(const char* what, const Figures& f, std::size_t n)
{
    std::printf("%-44s p50 %8.3f ms   p95 %8.3f ms   (n = %zu)\n", what, f.p50, f.p95, n);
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
    Figures panefit, bare;
    double slowest = 0; // the slowest verified move, ms
    bool ok = false;
};

Summary runUnder(const std::string& wm, int moves, const std::filesystem::path& home);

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
            moves = std::max(200, std::atoi(argv[i]));
    }
    std::vector<std::string> managers;
    for (const auto& m : e2e::XSession::windowManagers())
        if ((which == "all" || which == m) && e2e::XSession::installed(m))
            managers.push_back(m);
    if (managers.empty()) {
        std::fprintf(stderr, "x11_latency_bench: no installed window manager called %s\n", which.c_str());
        return 2;
    }

    // A home of its own, so nothing touches the user's files.
    std::string pattern = (std::filesystem::temp_directory_path() / "panefit-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        return 1;
    std::filesystem::path home = pattern;
    // Removed on every way out, after the sessions have ended their programs.
    struct RemoveHome {
        std::filesystem::path path;
        ~RemoveHome()
        {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } removeHome{home};
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    std::filesystem::create_directories(home / "data" / "applications");

    std::vector<Summary> all;
    for (const auto& m : managers)
        all.push_back(runUnder(m, moves, home));

    std::printf("\nHot key -> verified move against the bare _NET_MOVERESIZE_WINDOW round trip (ms):\n");
    std::printf("%-10s %9s %9s %9s %9s %8s %8s %9s\n", "manager", "Panefit50", "Panefit95", "bare50", "bare95",
                "p50 x", "p95 x", "slowest");
    int status = 0;
    for (const Summary& s : all) {
        if (!s.ok) {
            std::printf("%-10s did not run to the end\n", s.manager.c_str());
            status = 1;
            continue;
        }
        std::printf("%-10s %9.3f %9.3f %9.3f %9.3f %8.2f %8.2f %9.3f\n", s.manager.c_str(), s.panefit.p50,
                    s.panefit.p95, s.bare.p50, s.bare.p95, s.bare.p50 > 0 ? s.panefit.p50 / s.bare.p50 : 0,
                    s.bare.p95 > 0 ? s.panefit.p95 / s.bare.p95 : 0, s.slowest);
    }
    std::printf("(targets: p50 <= 1.5x, p95 <= 2x the bare round trip; no move over 100 ms)\n");
    return status;
}

namespace {

Summary runUnder(const std::string& wm, int moves, const std::filesystem::path& home)
{
    Summary summary;
    summary.manager = wm;
    {
        e2e::XSession session(home / ("x-" + wm), 3840, 1200,
                              {{"Left", 0, 0, 1920, 1200, true}, {"Right", 1920, 0, 1920, 1080, false}}, false);
        std::string error = session.error().empty() ? session.startWindowManager(wm) : session.error();
        if (!error.empty()) {
            std::fprintf(stderr, "x11_latency_bench: %s\n", error.c_str());
            return summary;
        }
        setenv("DISPLAY", session.display().c_str(), 1);
        e2e::Probe probe(session.display());
        os::PollLoop loop;
        auto desktop = x11::Desktop::open(loop, loop, session.display(), &error);
        if (!desktop) {
            std::fprintf(stderr, "x11_latency_bench: %s\n", error.c_str());
            return summary;
        }
        loop.watch(desktop->fileDescriptor(), [&] { desktop->processPendingEvents(); });
        PlatformServices services = desktop->services();
        WindowWatcher watcher(services.trust, services.windows, services.workspace, loop);
        WindowManager manager(WindowManager::Options{0, false, 60}, services, watcher, loop, loop);
        LayoutEngine engine(services, loop, loop, loop, "en_US");

        session.spawn({PANEFIT_TEST_CLIENT, "--class", "BenchWindow", "--geometry", "600x400+100+100"}, "bench-window");
        auto window = probe.waitForWindow("BenchWindow");
        if (!window) {
            std::fprintf(stderr, "x11_latency_bench: the test window did not appear\n");
            return summary;
        }
        desktop->windows().setFocused(Element{*window}, true);

        // 1. Hot key to verified move through the engine: Ctrl+Alt+Shift+F12, which no window
        // manager binds.
        const std::uint32_t controlL = 0xffe3, altL = 0xffe9, shiftL = 0xffe1, f12 = 0xffc9;
        bool placeLeft = false;
        std::optional<SteadyClock::time_point> done;
        SteadyClock::time_point pressed{};
        bool failed = false;
        auto hotKey = desktop->hotKeys().registerHotKey(111, 0x20000 | 0x40000 | 0x80000, [&] {
            placeLeft = !placeLeft;
            pressed = SteadyClock::now();
            MoveOutcome outcome = manager.perform(placeLeft ? Placement::leftHalf : Placement::rightHalf);
            failed = failed || outcome.kind != MoveOutcome::Kind::moved;
            done = SteadyClock::now();
        });
        if (!hotKey.isRegistered()) {
            std::fprintf(stderr, "x11_latency_bench: the hot key was refused\n");
            return summary;
        }
        probe.key(controlL, true);
        probe.key(altL, true);
        probe.key(shiftL, true);
        std::vector<double> panefit, delivery;
        for (int i = 0; i < moves + 10 && !failed; ++i) {
            done.reset();
            auto start = SteadyClock::now();
            probe.key(f12, true);
            if (!loop.runUntil([&] { return done.has_value(); }, std::chrono::seconds(5))) {
                failed = true;
                break;
            }
            if (i >= 10) { // the first moves warm caches up
                panefit.push_back(ms(*done - start));
                delivery.push_back(ms(pressed - start));
            }
            probe.key(f12, false);
        }
        probe.key(shiftL, false);
        probe.key(altL, false);
        probe.key(controlL, false);
        loop.runUntil([] { return false; }, std::chrono::milliseconds(50));

        // The engine alone, without the key press and its keyboard grab.
        std::vector<double> engineOnly;
        for (int i = 0; i < moves + 10 && !failed; ++i) {
            placeLeft = !placeLeft;
            auto start = SteadyClock::now();
            MoveOutcome outcome = manager.perform(placeLeft ? Placement::leftHalf : Placement::rightHalf);
            failed = failed || outcome.kind != MoveOutcome::Kind::moved;
            if (i >= 10)
                engineOnly.push_back(ms(SteadyClock::now() - start));
            loop.runOnce(Duration::zero());
        }

        // 2. The bare round trip: one _NET_MOVERESIZE_WINDOW and its configure notice.
        std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(probe.raw(), *window, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(probe.raw());
        auto outer = probe.frame(*window);
        auto client = probe.clientRect(*window);
        int l = client->x - outer->x, t = client->y - outer->y;
        int r = outer->width - client->width - l, b = outer->height - client->height - t;
        auto screens = screens::all(desktop->displays());
        Rect leftHalf = geometry::frameFor({0, 0, 0.5, 1}, screens[0].visibleFrame, 0);
        Rect rightHalf = geometry::frameFor({0.5, 0, 0.5, 1}, screens[0].visibleFrame, 0);
        std::vector<double> bare;
        // Every move must change the frame, or no notice comes: start with the half it is not in.
        bool bareLeft = outer->x != int(leftHalf.x);
        for (int i = 0; i < moves + 10; ++i) {
            auto start = SteadyClock::now();
            const Rect& target = bareLeft ? leftHalf : rightHalf;
            moveResize(probe, *window, target, l, r, t, b);
            bareLeft = !bareLeft;
            // Until the window is there: some managers first answer with a notice of where it
            // still is and move it on their next frame.
            const e2e::ServerRect asked{int(target.x) + l, int(target.y) + t, int(target.width) - l - r,
                                        int(target.height) - t - b};
            bool there = false;
            while (!there && waitConfigure(probe.raw(), *window))
                there = probe.clientRect(*window) == asked;
            if (!there) {
                failed = true;
                break;
            }
            if (i >= 10)
                bare.push_back(ms(SteadyClock::now() - start));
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
            if (rc != 0)
                break;
            if (i >= 2)
                xdotool.push_back(ms(SteadyClock::now() - start));
        }

        // 4. The hot key through the panefit program itself, started on this session with the
        // SizeUp keys: Ctrl+Alt+Super+Left and Ctrl+Alt+Super+Right in turn, from the XTest press
        // until the window is where it was asked to go, measured as the bare round trip is. Run
        // while the test window is the only client, as in 1.
        std::vector<double> program;
        desktop->hotKeys().unregisterHotKey(hotKey.id);
        {
            std::filesystem::create_directories(home / "data" / "Panefit");
            std::filesystem::create_directories(home / "run");
            std::filesystem::permissions(home / "run", std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::replace);
            std::ofstream(home / "data" / "Panefit" / "settings.json") << R"({"onboardingCompleted": true})";
            setenv("XDG_RUNTIME_DIR", (home / "run").c_str(), 1);
            setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
            setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (home / "no-bus").string()).c_str(), 1);
            unsetenv("QT_QPA_PLATFORM");
            const pid_t panefitPid = session.spawn({PANEFIT_EXECUTABLE}, "panefit");
            const auto diagnostics = home / "data" / "Panefit" / "diagnostics.jsonl";
            auto lines = [&](const std::string& kind) {
                std::ifstream in(diagnostics);
                std::string line;
                int n = 0;
                while (std::getline(in, line))
                    n += line.find(R"("kind":")" + kind + "\"") != std::string::npos;
                return n;
            };
            const bool launched = probe.waitUntil([&] { return lines("launch") > 0; }, std::chrono::seconds(20));
            desktop->windows().setFocused(Element{*window}, true);
            const bool focused = probe.waitUntil([&] { return probe.activeWindow() == *window; }, std::chrono::seconds(5));
            if (!launched || !focused) {
                std::fprintf(stderr, "x11_latency_bench: panefit did not start on the session\n");
                failed = true;
            }
            const std::uint32_t superL = 0xffeb, leftArrow = 0xff51, rightArrow = 0xff53;
            probe.key(controlL, true);
            probe.key(altL, true);
            probe.key(superL, true);
            // The left and right halves in turn, as the bare round trip moves; the window is on one.
            bool toLeft = probe.clientRect(*window).value_or(e2e::ServerRect{}).x != int(leftHalf.x) + l;
            for (int i = 0; i < moves + 10 && !failed; ++i) {
                while (xcb_generic_event_t* e = xcb_poll_for_event(probe.raw()))
                    std::free(e);
                const Rect& target = toLeft ? leftHalf : rightHalf;
                const e2e::ServerRect asked{int(target.x) + l, int(target.y) + t, int(target.width) - l - r,
                                            int(target.height) - t - b};
                const std::uint32_t key = toLeft ? leftArrow : rightArrow;
                toLeft = !toLeft;
                auto start = SteadyClock::now();
                probe.key(key, true);
                bool there = false;
                while (!there && waitConfigure(probe.raw(), *window))
                    there = probe.clientRect(*window) == asked;
                if (!there) {
                    std::fprintf(stderr, "x11_latency_bench: no move through panefit\n");
                    failed = true;
                    break;
                }
                if (i >= 10)
                    program.push_back(ms(SteadyClock::now() - start));
                probe.key(key, false);
                // Panefit finishes the move (its read-back, activity entry and log line) before
                // the next press, so no press waits behind the last one.
                if (!probe.waitUntil([&] { return lines("move") > i; }, std::chrono::seconds(5))) {
                    std::fprintf(stderr, "x11_latency_bench: panefit logged no move\n");
                    failed = true;
                    break;
                }
                probe.pingWindowManager(std::chrono::seconds(1));
            }
            probe.key(superL, false);
            probe.key(altL, false);
            probe.key(controlL, false);
            session.stop(panefitPid); // the layout part measures the engine alone
        }

        // 5. A 12-window layout on two monitors; every application already runs.
        std::vector<std::string> ids;
        for (int a = 0; a < 6; ++a) {
            std::string klass = "BenchApp" + std::to_string(a);
            std::string bundle = "org.example.bench" + std::to_string(a);
            std::ofstream(home / "data" / "applications" / (bundle + ".desktop"))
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
        for (int run = 0; run < 6 && !failed; ++run) {
            std::optional<std::vector<PaneResult>> results;
            SteadyClock::time_point lastPlaced{};
            engine.onPlaced = [&](const AXWindow&, const Rect&) { lastPlaced = SteadyClock::now(); };
            auto start = SteadyClock::now();
            spawn(loop, engine.apply(makeLayout(run % 2 == 1), seconds(8), seconds(20)),
                  [&](std::vector<PaneResult> r) { results = std::move(r); });
            if (!loop.runUntil([&] { return results.has_value(); }, std::chrono::seconds(60))) {
                failed = true;
                break;
            }
            auto end = SteadyClock::now();
            int placed = 0;
            for (const auto& pr : *results)
                placed += pr.status.kind == PaneStatus::Kind::placed;
            if (placed != 12) {
                std::fprintf(stderr, "x11_latency_bench: only %d of 12 panes placed\n", placed);
                failed = true;
                break;
            }
            layoutTotal.push_back(ms(end - start));
            layoutMoves.push_back(ms(lastPlaced - start));
        }

        auto pf = percentiles(panefit), bf = percentiles(bare), xf = percentiles(xdotool);
        std::printf("\nx11_latency_bench on a private Xvfb with %s, %d moves\n\n", wm.c_str(), moves);
        print("Panefit: hot key -> verified move", pf, panefit.size());
        print("  of which the key press reaching Panefit", percentiles(delivery), delivery.size());
        print("Panefit: the engine's move alone", percentiles(engineOnly), engineOnly.size());
        print("bare _NET_MOVERESIZE_WINDOW until there", bf, bare.size());
        print("one xdotool process per move", xf, xdotool.size());
        auto gf = percentiles(program);
        print("panefit program: hot key -> window there", gf, program.size());
        if (bf.p50 > 0) {
            std::printf("\nPanefit / bare:    p50 %.2fx   p95 %.2fx   (target p50 <= 1.5x, p95 <= 2x)\n",
                        pf.p50 / bf.p50, pf.p95 / bf.p95);
            std::printf("panefit program / bare: p50 %.2fx   p95 %.2fx   (target p50 <= 1.5x, p95 <= 2x)\n",
                        gf.p50 / bf.p50, gf.p95 / bf.p95);
            std::printf("xdotool / bare:    p50 %.2fx   p95 %.2fx\n", xf.p50 / bf.p50, xf.p95 / bf.p95);
            std::printf("xdotool / Panefit: p50 %.2fx   p95 %.2fx\n", xf.p50 / pf.p50, xf.p95 / pf.p95);
        }
        auto lt = percentiles(layoutTotal), lm = percentiles(layoutMoves);
        std::printf("\n12-window layout on two monitors (launches excluded), median of %zu applies:\n",
                    layoutTotal.size());
        std::printf("  until the last window was placed   %8.3f ms\n", lm.p50);
        std::printf("  whole apply (stacking pauses too)  %8.3f ms\n", lt.p50);
        std::printf("  sum of 12 bare moves (12 x p50)    %8.3f ms\n", 12 * bf.p50);
        if (failed)
            std::fprintf(stderr, "x11_latency_bench: a move failed under %s; figures are incomplete\n",
                         wm.c_str());
        summary.panefit = pf;
        summary.bare = bf;
        summary.slowest = panefit.empty() ? 0 : *std::max_element(panefit.begin(), panefit.end());
        summary.ok = !failed;
        loop.unwatch(desktop->fileDescriptor());
    }
    return summary;
}

} // namespace
