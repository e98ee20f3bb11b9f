// What a user feels on a real X server: from a hot key (an XTest key press) to a verified move
// through Panefit's engine, and through the running panefit program, against two references: the
// fair floor, a bare xcb program (hot_key_floor) that grabs the same keys and answers the same
// press with one _NET_MOVERESIZE_WINDOW for the focused window, and the bare request without any
// key or grab, with a wait for the configure notice that shows the window there; beside one
// xdotool process per move, and the time to place a 12-window layout on two monitors against the
// sum of 12 bare moves. Through the engine also one press, the second of two presses 50 ms apart
// and the third of three presses 60 ms apart, each with its report (which comes once the moved
// window has kept still, two seconds after the move at the soonest): from the press until the
// window is seen there and until the report. The panefit program and the fair floor answer the
// same bursts of presses.
//
// Beside every press phase a connection of its own asks the server for the input focus every
// millisecond: the longest time it waited for an answer around each placement (from 50 ms before
// the press until 500 ms after the last) tells whether anyone held the server meanwhile.
//
// One private Xvfb per window manager and test window, each run in turn, then tables of all of
// them. The test window is an xterm (which keeps to its character cells), a GTK 4 application
// (gnome-calculator, which draws its own title bar), or the end-to-end tests' own bare client.
//
//   x11_latency_bench [--wm NAME] [--client xterm|gtk4|both|test] [--rounds N] [moves]
//       NAME: one of the session's window managers, or "all" for every installed one, the
//       default; the test window: an xterm by default, "both" the xterm and the GTK 4
//       application (where it is installed); at least 50 moves, 300 by default (p95 wants 200 or
//       more); N rounds of each press phase, at least 10, 20 by default (about 2.5 s each).

#include "press_figures.h"

#include "e2e/child_process.h"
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
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <poll.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace panefit;
using SteadyClock = std::chrono::steady_clock;
using TimePoint = SteadyClock::time_point;
using std::chrono::milliseconds;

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

// Whether the client area `seen` is where a move to `asked` puts the window, by the rule the
// engine's reports are held to: a terminal keeps to its character cells, and is there when it is
// inside and short by part of a cell. Its origin may be off by `slack` each way: a manager may
// place a client that draws its own shadow by its window or by what it shows (xfwm4 does either
// for the same request), and the reference moves ask as a plain client would.
bool lands(const e2e::ServerRect& seen, const e2e::ServerRect& asked, int slack = 0)
{
    e2e::ServerRect at = seen;
    if (std::abs(seen.x - asked.x) <= slack)
        at.x = asked.x;
    if (std::abs(seen.y - asked.y) <= slack)
        at.y = asked.y;
    auto rect = [](const e2e::ServerRect& r) { return Rect(r.x, r.y, r.width, r.height); };
    return bench::reached(rect(at), rect(asked));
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

    // `slack` as for lands().
    LandWatch(const std::string& display, xcb_window_t window, int slack = 0)
        : m_probe(display), m_window(window), m_slack(slack)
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
        return !seen.empty() &&
               std::any_of(rects.begin(), rects.end(), [&](const e2e::ServerRect& r) { return lands(seen.back().second, r, m_slack); });
    }
    // When the window was first seen at `rect` at or after `from`.
    std::optional<TimePoint> first(const e2e::ServerRect& rect, TimePoint from) const
    {
        for (const auto& [at, r] : m_sightings.seen())
            if (at >= from && lands(r, rect, m_slack))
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
    void add(TimePoint at, const e2e::ServerRect& rect)
    {
        m_last = rect; // only the watch's thread uses it
        m_sightings.add(at, rect);
    }

    e2e::Probe m_probe;
    xcb_window_t m_window;
    int m_slack;
    std::thread m_thread;
    std::atomic<bool> m_stop = false;
    bench::Sightings<e2e::ServerRect> m_sightings;
    e2e::ServerRect m_last; // the area last seen, kept across clear()
};

// When the window was first seen at each of `wanted` in turn, each at or after its press; nothing
// when it was not, in that order.
std::optional<std::vector<TimePoint>> seenInOrder(const std::vector<LandWatch::Sighting>& sightings,
                                                  const std::vector<TimePoint>& presses,
                                                  const std::vector<e2e::ServerRect>& wanted, int slack = 0)
{
    std::vector<TimePoint> seen;
    std::size_t next = 0;
    for (std::size_t k = 0; k < wanted.size(); ++k) {
        while (next < sightings.size() && !(sightings[next].first >= presses[k] && lands(sightings[next].second, wanted[k], slack)))
            ++next;
        if (next == sightings.size())
            return std::nullopt;
        seen.push_back(sightings[next].first);
    }
    return seen;
}

// " x,y wxh", for a failure.
std::string rectText(const e2e::ServerRect& rect)
{
    return " " + std::to_string(rect.x) + "," + std::to_string(rect.y) + " " + std::to_string(rect.width) + "x" +
           std::to_string(rect.height);
}

// What the window was seen at, and when from `start`, for a failure.
std::string sightingsText(const std::vector<LandWatch::Sighting>& sightings, TimePoint start)
{
    std::string out;
    for (const auto& [at, rect] : sightings)
        out += rectText(rect) + " at +" + std::to_string(int(ms(at - start))) + " ms";
    return out;
}

// A stretch of time around a placement in which the server's pauses count.
struct Span {
    TimePoint from, to;
};

// Around a round whose presses went out from `first` to `last`: from 50 ms before the first until
// 500 ms after the last, when a placement's answers from the window manager and the client are in.
Span around(TimePoint first, TimePoint last) { return {first - milliseconds(50), last + milliseconds(500)}; }

// A connection of its own, on a thread of its own, that asks the server for the input focus every
// millisecond and notes when each answer came. The server answers every client in turn, so a long
// time without an answer is a time it served nobody else: a client held it with a grab, or it
// was busy with one client's requests.
class Pinger {
public:
    explicit Pinger(const std::string& display) : m_conn(xcb_connect(display.c_str(), nullptr))
    {
        m_thread = std::thread([this] { run(); });
    }
    ~Pinger()
    {
        m_stop = true;
        m_thread.join();
        xcb_disconnect(m_conn);
    }
    Pinger(const Pinger&) = delete;
    Pinger& operator=(const Pinger&) = delete;

    // The longest time without an answer that overlaps each span, in milliseconds, once answers
    // have come from after the last (at most two seconds more); empty when the connection failed.
    std::vector<double> longestPauses(const std::vector<Span>& spans) const
    {
        if (spans.empty())
            return {};
        const auto limit = SteadyClock::now() + std::chrono::seconds(2);
        while (lastAnswer() <= spans.back().to && SteadyClock::now() < limit)
            std::this_thread::sleep_for(milliseconds(10));
        std::lock_guard lock(m_mutex);
        if (m_answers.size() < 2 || m_answers.back() <= spans.back().to)
            return {};
        std::vector<double> pauses;
        for (const Span& s : spans)
            pauses.push_back(longestPause(s));
        return pauses;
    }

private:
    void run()
    {
        auto next = SteadyClock::now();
        while (!m_stop && !xcb_connection_has_error(m_conn)) {
            std::free(xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr));
            const auto now = SteadyClock::now();
            {
                std::lock_guard lock(m_mutex);
                m_answers.push_back(now);
            }
            next = std::max(next + milliseconds(1), now);
            std::this_thread::sleep_until(next);
        }
    }
    TimePoint lastAnswer() const
    {
        std::lock_guard lock(m_mutex);
        return m_answers.empty() ? TimePoint{} : m_answers.back();
    }
    // Between two answers, the first before the span's end and the second after its start. Called
    // with the mutex held.
    double longestPause(const Span& s) const
    {
        auto k = std::upper_bound(m_answers.begin(), m_answers.end(), s.from);
        double longest = 0;
        for (k = std::max(k, m_answers.begin() + 1); k != m_answers.end() && *(k - 1) <= s.to; ++k)
            longest = std::max(longest, ms(*k - *(k - 1)));
        return longest;
    }

    xcb_connection_t* m_conn;
    std::thread m_thread;
    std::atomic<bool> m_stop = false;
    mutable std::mutex m_mutex;
    std::vector<TimePoint> m_answers;
};

// The spans of placements that start at `starts`, each cut short where the next starts; the last
// ends in full.
std::vector<Span> spansUntilNext(const std::vector<TimePoint>& starts)
{
    std::vector<Span> spans;
    for (std::size_t k = 0; k < starts.size(); ++k) {
        Span s = around(starts[k], starts[k]);
        if (k + 1 < starts.size())
            s.to = std::min(s.to, starts[k + 1]);
        spans.push_back(s);
    }
    return spans;
}

// The program whose window the phases move, and its window's class.
struct Client {
    std::string name; // as --client names it
    std::vector<std::string> argv;
    std::string windowClass;
    std::chrono::seconds appears; // how long its window may take to show
};

const std::vector<Client>& clients()
{
    static const std::vector<Client> known{
        {"xterm", {"xterm", "-class", "PanefitBenchXterm", "-geometry", "80x24+100+100"}, "PanefitBenchXterm",
         std::chrono::seconds(10)},
        {"gtk4", {"gnome-calculator"}, "gnome-calculator", std::chrono::seconds(30)},
        {"test", {PANEFIT_TEST_CLIENT, "--class", "BenchWindow", "--geometry", "600x400+100+100"}, "BenchWindow",
         std::chrono::seconds(10)},
    };
    return known;
}

// The clients `which` names that are installed here: one by its name, or "both" for the xterm
// and the GTK 4 application.
std::vector<Client> clientsNamed(const std::string& which)
{
    std::vector<Client> chosen;
    for (const Client& c : clients())
        if ((which == c.name || (which == "both" && c.name != "test")) && e2e::onPath(c.argv[0]))
            chosen.push_back(c);
    return chosen;
}

// A press phase: from the press (the last of a burst) until the window is seen at its frame and,
// through the engine, until perform() returned and until its report came; and the longest pause
// of the pinging connection around each round. Empty when it did not run to the end.
struct PressPhase {
    std::string label, row; // in the session's figures, and in the table of all sessions
    bench::PressTimes times;
    std::vector<double> pauses;
};

struct Summary {
    std::string manager, client;
    // Hot key to verified move through the engine and through the panefit program, the fair
    // floor, and the bare request; each empty when its phase did not run to the end.
    std::vector<double> engine, program, floor, bare;
    // Every press phase with its pauses, in the order they ran.
    std::deque<PressPhase> presses;
    std::vector<std::string> failures; // one line per phase that did not run to the end
};

void printQuantiles(const char* label, const std::vector<double>& v)
{
    const bench::Quantiles q = bench::quantiles(v);
    std::printf("  %-42s p50 %8.3f ms   p90 %8.3f ms   (n = %zu)\n", label, q.p50, q.p90, v.size());
}

// A press phase's figures at p50 and p90, and the pauses' largest, or that it has none.
void printPresses(const PressPhase& phase)
{
    std::printf("%s:\n", phase.label.c_str());
    if (phase.times.move.empty()) {
        std::printf("  no figures: the phase did not run to the end\n");
        return;
    }
    printQuantiles("hot key -> window seen there", phase.times.move);
    if (!phase.times.returned.empty())
        printQuantiles("hot key -> perform() returned", phase.times.returned);
    if (!phase.times.report.empty())
        printQuantiles("hot key -> report", phase.times.report);
    if (!phase.pauses.empty()) {
        printQuantiles("longest pause of a pinging connection", phase.pauses);
        std::printf("  %-42s max %8.3f ms\n", "", *std::max_element(phase.pauses.begin(), phase.pauses.end()));
    }
}

// Keysyms the phases press.
constexpr std::uint32_t controlL = 0xffe3, altL = 0xffe9, shiftL = 0xffe1, superL = 0xffeb, f12 = 0xffc9,
                        leftArrow = 0xff51, rightArrow = 0xff53;

// Presses of arrow keys (held 30 ms each) through a program on the session, `spacing` apart: the
// client area each press puts the window at, and where each round starts (Ctrl+Alt+Super+Right
// puts it there).
struct KeyBurst {
    std::vector<std::uint32_t> keys;
    std::vector<e2e::ServerRect> wanted;
    milliseconds spacing;
    std::vector<e2e::ServerRect> start;
    int slack = 0; // as for lands()
};

// How many lines of `file` contain `wanted`.
int linesWith(const std::filesystem::path& file, const std::string& wanted)
{
    std::ifstream in(file);
    std::string line;
    int n = 0;
    while (std::getline(in, line))
        n += line.find(wanted) != std::string::npos;
    return n;
}

// Every phase on one session: one window manager and one test window. The engine runs in this
// process on the session's display; the panefit program and the fair floor run on the session.
class SessionBench {
public:
    SessionBench(e2e::XSession& session, os::PollLoop& loop, x11::Desktop& desktop, const Client& client,
                 Summary& summary, int moves, int rounds)
        : m_session(session), m_loop(loop), m_desktop(desktop), m_client(client), m_summary(summary), m_moves(moves),
          m_rounds(rounds), m_probe(session.display()), m_services(desktop.services()),
          m_watcher(m_services.trust, m_services.windows, m_services.workspace, loop),
          m_manager(WindowManager::Options{0, false, 60}, m_services, m_watcher, loop, loop),
          m_layouts(m_services, loop, loop, "en_US")
    {
        m_desktop.onDiagnostic = [this](const std::string& what) {
            std::fprintf(stderr, "x11_latency_bench: %s, %s: %s\n", name().c_str(), m_phase.c_str(), what.c_str());
        };
    }
    ~SessionBench() { m_desktop.onDiagnostic = nullptr; }
    SessionBench(const SessionBench&) = delete;
    SessionBench& operator=(const SessionBench&) = delete;

    void run()
    {
        if (!showWindow())
            return;
        enginePhases();
        engineAlone();
        bare();
        xdotool();
        floorPhases();
        programPhases();
        layout();
        report();
    }

private:
    std::string name() const { return m_summary.manager + ", " + m_summary.client; }
    void fail(std::string why)
    {
        std::fprintf(stderr, "x11_latency_bench: %s: %s\n", name().c_str(), why.c_str());
        m_summary.failures.push_back(std::move(why));
    }
    PressPhase& phase(const std::string& label, const std::string& row)
    {
        m_summary.presses.push_back(PressPhase{label, row, {}, {}});
        return m_summary.presses.back();
    }
    e2e::ServerRect clientAt(const Rect& frame) const
    {
        return e2e::ServerRect{int(frame.x) + m_l, int(frame.y) + m_t, int(frame.width) - m_l - m_r,
                               int(frame.height) - m_t - m_b};
    }
    Rect frameOf(Placement p) const { return geometry::frameFor(*placement::unitRect(p), m_visible, 0); }
    // The left half's cycle (half, two thirds, third), its first `n` frames.
    std::vector<Rect> leftCycle(std::size_t n) const
    {
        std::vector<Rect> cycle{m_leftHalf, frameOf(Placement::leftTwoThirds), frameOf(Placement::leftThird)};
        cycle.resize(n);
        return cycle;
    }
    std::vector<e2e::ServerRect> clientsAt(const std::vector<Rect>& frames) const
    {
        std::vector<e2e::ServerRect> out;
        for (const Rect& f : frames)
            out.push_back(clientAt(f));
        return out;
    }
    // Runs the loop until `when`.
    void runTill(TimePoint when)
    {
        m_loop.runUntil([&] { return SteadyClock::now() >= when; },
                        std::chrono::duration_cast<Duration>(when - SteadyClock::now()) + milliseconds(1));
    }
    void holdModifiers(const std::vector<std::uint32_t>& keys, bool down)
    {
        for (std::uint32_t k : keys)
            m_probe.key(k, down);
    }

    bool showWindow();
    bool focus();
    void enginePhases();
    void engineHotKey();
    void enginePress(PressPhase& out);
    void engineBurst(PressPhase& out, std::size_t count, milliseconds spacing);
    bool engineToRight(int round);
    std::vector<TimePoint> pressEngineKey(std::size_t count, milliseconds spacing);
    void engineAlone();
    bool waitThere(const e2e::ServerRect& asked, int slack);
    // How far a reference move's window may be from where the engine would put it, as for lands():
    // the shadow a client draws around itself.
    int referenceSlack() const { return std::max({0, -m_l, -m_t, -m_r, -m_b}); }
    void bare();
    void xdotool();
    void floorPhases();
    void programPhases();
    pid_t startFloor(const std::filesystem::path& log, const Rect& left, const Rect& right);
    std::vector<double> pressMoves(PressPhase& out, int slack, const std::function<int()>& logged, int behind);
    void pressBurst(PressPhase& out, const KeyBurst& burst, const std::function<int()>& logged);
    bool toStartByKey(LandWatch& land, const KeyBurst& burst, const std::string& what, int round, int& moves);
    std::vector<TimePoint> pressKeys(const KeyBurst& burst);
    void layout();
    void report() const;

    e2e::XSession& m_session;
    os::PollLoop& m_loop;
    x11::Desktop& m_desktop;
    const Client& m_client;
    Summary& m_summary;
    const int m_moves, m_rounds;
    e2e::Probe m_probe;
    std::string m_phase = "start"; // named in the backend's diagnostics
    PlatformServices m_services;
    WindowWatcher m_watcher;
    bench::Reports m_reports; // outlives the manager and its watches
    WindowManager m_manager;
    LayoutEngine m_layouts;

    xcb_window_t m_window = 0;
    int m_l = 0, m_t = 0, m_r = 0, m_b = 0; // the client's place in its visible frame
    Rect m_visible, m_leftHalf, m_rightHalf;
    std::vector<e2e::ServerRect> m_rightSide; // the right half's cycle, outside the left half's

    // The engine's hot key: what a press does is the phase's.
    std::function<void()> m_onPress;
    bool m_placeLeft = false;
    std::optional<TimePoint> m_done;
    TimePoint m_pressed{};
    std::optional<LandWatch> m_land;
    std::vector<double> m_delivery, m_engineOnly, m_xdotool, m_layoutTotal, m_layoutMoves;
};

bool SessionBench::showWindow()
{
    m_session.spawn(m_client.argv, m_client.name);
    const auto window = m_probe.waitForWindow(m_client.windowClass, m_client.appears);
    if (!window) {
        fail("the test window did not appear");
        return false;
    }
    m_window = *window;
    if (!focus())
        fail("the test window did not get the focus");
    // The test window's decorations, and the frames the phases move it to.
    const auto outer = m_probe.frame(m_window);
    const auto client = m_probe.clientRect(m_window);
    if (!outer || !client) {
        fail("the test window's frame could not be read");
        return false;
    }
    m_l = client->x - outer->x, m_t = client->y - outer->y;
    m_r = outer->width - client->width - m_l, m_b = outer->height - client->height - m_t;
    m_visible = screens::all(m_desktop.displays())[0].visibleFrame;
    m_leftHalf = frameOf(Placement::leftHalf), m_rightHalf = frameOf(Placement::rightHalf);
    m_rightSide = clientsAt({m_rightHalf, frameOf(Placement::rightTwoThirds), frameOf(Placement::rightThird)});
    return true;
}

// Every phase moves the focused window: it must be the test window before the first press.
// mutter, busy, can drop the activation of a window it has only just mapped (it is not shown
// yet), so the request is repeated until the window is active.
bool SessionBench::focus()
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        m_desktop.windows().setFocused(Element{m_window}, true);
        if (m_probe.waitUntil([&] { return m_probe.activeWindow() == m_window; }, std::chrono::seconds(1)))
            return true;
    }
    const auto active = m_probe.activeWindow();
    std::fprintf(stderr, "x11_latency_bench: %s: the active window is 0x%x, not the test window 0x%x\n", name().c_str(),
                 active ? *active : 0u, m_window);
    return false;
}

// 1. Hot key to verified move through the engine: Ctrl+Alt+Shift+F12, which no window manager
// binds, then one press, two presses and three presses with their reports.
void SessionBench::enginePhases()
{
    auto hotKey = m_desktop.hotKeys().registerHotKey(111, 0x20000 | 0x40000 | 0x80000, [this] {
        m_pressed = SteadyClock::now();
        m_onPress();
        m_done = SteadyClock::now();
    });
    if (!hotKey.isRegistered()) {
        fail("the engine's hot key was refused");
        return;
    }
    m_onPress = [this] {
        m_placeLeft = !m_placeLeft;
        m_reports.perform(m_manager, m_placeLeft ? Placement::leftHalf : Placement::rightHalf);
    };
    holdModifiers({controlL, altL, shiftL}, true);
    engineHotKey();
    // Each press of the next phases waits for its report, which comes two seconds after the move
    // at the soonest: a round each, after one that warms up.
    m_land.emplace(m_session.display(), m_window);
    enginePress(phase("Panefit engine, one press", "engine, one press"));
    m_manager.options.cycling = true;
    m_onPress = [this] { m_reports.perform(m_manager, Placement::leftHalf); };
    engineBurst(phase("Panefit engine, the second of two presses 50 ms apart (half, two thirds)",
                      "engine, 2nd of 2 at 50 ms"),
                2, milliseconds(50));
    engineBurst(phase("Panefit engine, the third of three presses 60 ms apart (half, two thirds, third)",
                      "engine, 3rd of 3 at 60 ms"),
                3, bench::burstSpacing);
    m_manager.options.cycling = false;
    m_onPress = [] {};
    m_land.reset();
    m_probe.key(f12, false);
    holdModifiers({shiftL, altL, controlL}, false);
    m_loop.runUntil([] { return false; }, milliseconds(50));
    m_desktop.hotKeys().unregisterHotKey(hotKey.id);
}

void SessionBench::engineHotKey()
{
    m_phase = "engine hot key";
    for (int i = 0; i < m_moves + 10; ++i) {
        m_done.reset();
        m_reports.heard.clear();
        const auto start = SteadyClock::now();
        m_probe.key(f12, true);
        if (!m_loop.runUntil([&] { return m_done.has_value(); }, std::chrono::seconds(5))) {
            fail("engine hot key: press " + std::to_string(i + 1) + " did not reach the engine");
            m_summary.engine.clear(); // a phase cut short is no figure
            return;
        }
        m_probe.key(f12, false);
        // As for the bare moves below: the window manager finishes with this move (a compositing
        // manager paints it) before the next key press.
        m_probe.pingWindowManager(std::chrono::seconds(1));
        if (std::string why = m_reports.concluded(m_manager); !why.empty()) {
            fail("engine hot key: move " + std::to_string(i + 1) + ": " + why);
            m_summary.engine.clear();
            return;
        }
        if (i >= 10) { // the first moves warm caches up
            m_summary.engine.push_back(ms(*m_done - start));
            m_delivery.push_back(ms(m_pressed - start));
        }
    }
}

// One press: until the benchmark's own connection sees the window there, until perform()
// returned, and until the report came.
void SessionBench::enginePress(PressPhase& out)
{
    m_phase = "engine single press";
    Pinger pinger(m_session.display());
    std::vector<Span> spans;
    bench::PressTimes times;
    for (int i = 0; i < m_rounds + 1; ++i) {
        m_reports.clear();
        m_done.reset();
        m_land->clear();
        const Rect target = m_placeLeft ? m_rightHalf : m_leftHalf; // the press turns m_placeLeft
        const auto start = SteadyClock::now();
        m_probe.key(f12, true);
        const bool handled = m_loop.runUntil([&] { return m_done.has_value(); }, std::chrono::seconds(5));
        m_probe.key(f12, false);
        std::string why;
        std::optional<TimePoint> seen;
        if (!handled)
            why = "the press did not reach the engine";
        else if (!m_loop.runUntil([&] { return !m_reports.heard.empty(); }, std::chrono::seconds(10)))
            why = "the move was not reported";
        else
            why = bench::reportFault(m_reports.heard[0].outcome, target);
        if (why.empty() && !(seen = m_land->first(clientAt(target), start)))
            why = "the benchmark's connection never saw the window at " + bench::text(target);
        if (!why.empty()) {
            fail("engine single press: round " + std::to_string(i + 1) + ": " + why);
            return;
        }
        if (i >= 1) {
            times.add(start, *seen, m_reports.returned[0], m_reports.heard[0].at);
            spans.push_back(around(start, start));
        }
        m_probe.pingWindowManager(std::chrono::seconds(1));
    }
    out.times = times;
    out.pauses = pinger.longestPauses(spans);
}

// From the right half (or, cycling, the right two thirds or third), outside the left half's
// cycle, then a quiet 100 ms: the pauses around the burst are its own placements'.
bool SessionBench::engineToRight(int round)
{
    m_reports.heard.clear();
    m_reports.perform(m_manager, Placement::rightHalf);
    m_loop.runUntil([&] { return m_land->atOneOf(m_rightSide); }, std::chrono::seconds(2));
    m_probe.pingWindowManager(std::chrono::seconds(1));
    if (std::string why = m_reports.concluded(m_manager); !why.empty()) {
        fail(m_phase + ": round " + std::to_string(round + 1) + ": the move to the right half: " + why);
        return false;
    }
    runTill(SteadyClock::now() + milliseconds(100));
    return true;
}

// `count` presses of the engine's key `spacing` apart (each held 30 ms), the loop running between.
std::vector<TimePoint> SessionBench::pressEngineKey(std::size_t count, milliseconds spacing)
{
    std::vector<TimePoint> presses;
    const auto first = SteadyClock::now();
    for (std::size_t k = 0; k < count; ++k) {
        runTill(first + static_cast<int>(k) * spacing);
        presses.push_back(SteadyClock::now());
        m_probe.key(f12, true);
        runTill(presses.back() + milliseconds(30));
        m_probe.key(f12, false);
    }
    return presses;
}

// `count` presses `spacing` apart, the left half each time with cycling on: the window goes to
// the left half, two thirds (and third), each move at its press, not after the report of the one
// before. The figures are the last press's; each report must name the frame its press left, which
// the next press reads when it ends that watch.
void SessionBench::engineBurst(PressPhase& out, std::size_t count, milliseconds spacing)
{
    m_phase = "engine " + std::to_string(count) + " presses";
    const std::vector<Rect> cycle = leftCycle(count);
    const std::vector<e2e::ServerRect> cycleSeen = clientsAt(cycle);
    Pinger pinger(m_session.display());
    std::vector<Span> spans;
    bench::PressTimes times;
    for (int i = 0; i < m_rounds + 1; ++i) {
        if (!engineToRight(i))
            return;
        m_reports.clear();
        m_land->clear();
        const std::vector<TimePoint> presses = pressEngineKey(count, spacing);
        m_loop.runUntil([&] { return m_reports.heard.size() >= count; }, std::chrono::seconds(10));
        std::string why = bench::burstFault(presses, m_reports, cycle, spacing);
        // The benchmark's connection saw the cycle's frames in order, each after its press.
        std::optional<std::vector<TimePoint>> seen;
        if (why.empty() && !(seen = seenInOrder(m_land->seen(), presses, cycleSeen))) {
            why = "the window was not seen at the cycle's frames in order; seen:" +
                  sightingsText(m_land->seen(), presses[0]) + "; reported:";
            for (const auto& h : m_reports.heard)
                why += " " + bench::text(h.outcome.record->to) + " at +" + std::to_string(int(ms(h.at - presses[0]))) +
                       " ms";
        }
        if (!why.empty()) {
            fail(m_phase + ": round " + std::to_string(i + 1) + ": " + why);
            return;
        }
        if (i >= 1) {
            times.add(presses.back(), seen->back(), m_reports.returned.back(), m_reports.heard.back().at);
            spans.push_back(around(presses.front(), presses.back()));
        }
        m_probe.pingWindowManager(std::chrono::seconds(1));
    }
    out.times = times;
    out.pauses = pinger.longestPauses(spans);
}

// The engine alone, without the key press and its keyboard grab.
void SessionBench::engineAlone()
{
    m_phase = "engine alone";
    for (int i = 0; i < m_moves + 10; ++i) {
        m_placeLeft = !m_placeLeft;
        m_reports.heard.clear();
        const auto start = SteadyClock::now();
        m_reports.perform(m_manager, m_placeLeft ? Placement::leftHalf : Placement::rightHalf);
        const auto moved = SteadyClock::now();
        m_probe.pingWindowManager(std::chrono::seconds(1));
        if (std::string why = m_reports.concluded(m_manager); !why.empty()) {
            fail("engine alone: move " + std::to_string(i + 1) + ": " + why);
            m_engineOnly.clear();
            return;
        }
        if (i >= 10)
            m_engineOnly.push_back(ms(moved - start));
    }
}

// Until the window is at `asked`: some managers first answer with a notice of where it still is
// and move it on their next frame.
bool SessionBench::waitThere(const e2e::ServerRect& asked, int slack)
{
    bool there = false;
    while (!there && waitConfigure(m_probe.raw(), m_window))
        there = lands(m_probe.clientRect(m_window).value_or(e2e::ServerRect{}), asked, slack);
    return there;
}

// 2. The bare round trip: one _NET_MOVERESIZE_WINDOW and its configure notice.
void SessionBench::bare()
{
    std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(m_probe.raw(), m_window, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(m_probe.raw());
    const auto now = m_probe.clientRect(m_window);
    if (!now) {
        fail("the test window's frame could not be read");
        return;
    }
    // Every move must change the frame, or no notice comes: start with the half it is not in.
    bool left = !lands(*now, clientAt(m_leftHalf), referenceSlack());
    for (int i = 0; i < m_moves + 10; ++i) {
        const auto start = SteadyClock::now();
        const Rect& target = left ? m_leftHalf : m_rightHalf;
        moveResize(m_probe, m_window, target, m_l, m_r, m_t, m_b);
        left = !left;
        if (!waitThere(clientAt(target), referenceSlack())) {
            fail("bare: move " + std::to_string(i + 1) + " did not arrive at" + rectText(clientAt(target)) +
                 "; the window is at" + rectText(m_probe.clientRect(m_window).value_or(e2e::ServerRect{})));
            m_summary.bare.clear();
            return;
        }
        if (i >= 10)
            m_summary.bare.push_back(ms(SteadyClock::now() - start));
        // Let the window manager finish the move before the next one.
        m_probe.pingWindowManager(std::chrono::seconds(1));
        while (xcb_generic_event_t* e = xcb_poll_for_event(m_probe.raw()))
            std::free(e);
    }
}

// 3. One xdotool process per move. The halves are of one size, and the window keeps the size the
// bare moves left it at: xdotool waits for the very size it asked for, which a terminal, keeping to
// its character cells, would never take.
void SessionBench::xdotool()
{
    const std::string id = std::to_string(m_window);
    const e2e::ServerRect now = m_probe.clientRect(m_window).value_or(e2e::ServerRect{});
    bool left = now.x != clientAt(m_leftHalf).x;
    for (int i = 0; i < m_moves / 4 + 2; ++i) {
        const Rect& f = left ? m_leftHalf : m_rightHalf;
        left = !left;
        const auto start = SteadyClock::now();
        const int rc = m_session.run({"xdotool", "windowsize", "--sync", id, std::to_string(now.width),
                                      std::to_string(now.height), "windowmove", "--sync", id, std::to_string(int(f.x)),
                                      std::to_string(int(f.y))});
        if (rc != 0) {
            m_xdotool.clear();
            return;
        }
        if (i >= 2)
            m_xdotool.push_back(ms(SteadyClock::now() - start));
    }
}

// 4. The hot keys of a program on this session, Ctrl+Alt+Super+Left and Right, while the test
// window is the only client, as in 1: first the fair floor, then the panefit program. Each is
// pressed one press after another, then the second of two presses 50 ms apart and the third of
// three presses 60 ms apart.
void SessionBench::floorPhases()
{
    m_phase = "fair floor";
    const std::filesystem::path log = m_session.workDir() / "hot-key-floor.moves";
    const auto logged = [&] { return linesWith(log, "moved"); };
    pid_t floorPid = startFloor(log, m_leftHalf, m_rightHalf);
    m_summary.floor = pressMoves(phase("fair floor: hot key -> window there", "floor, one by one"), referenceSlack(),
                                 logged, 0);
    m_session.stop(floorPid);
    if (m_summary.floor.empty())
        return;
    // Started again to answer Left with the left half and Right with the left two thirds: its
    // presses then change the window's size, as the panefit program's cycle does. Each round
    // starts from the two thirds.
    const Rect twoThirds = frameOf(Placement::leftTwoThirds);
    const e2e::ServerRect half = clientAt(m_leftHalf), wide = clientAt(twoThirds);
    floorPid = startFloor(log, m_leftHalf, twoThirds);
    pressBurst(phase("fair floor, the second of two presses 50 ms apart (half, two thirds)", "floor, 2nd of 2 at 50 ms"),
               KeyBurst{{leftArrow, rightArrow}, {half, wide}, milliseconds(50), {wide}, referenceSlack()}, logged);
    pressBurst(phase("fair floor, the third of three presses 60 ms apart (half, two thirds, half)",
                     "floor, 3rd of 3 at 60 ms"),
               KeyBurst{{leftArrow, rightArrow, leftArrow}, {half, wide, half}, bench::burstSpacing, {wide},
                        referenceSlack()},
               logged);
    m_session.stop(floorPid);
}

// The fair floor, answering Left and Right with a move of the focused window to those frames,
// and logging each move done to `log`; ready once its grabs are in place.
pid_t SessionBench::startFloor(const std::filesystem::path& log, const Rect& left, const Rect& right)
{
    auto request = [&](const Rect& frame) {
        const e2e::ServerRect c = clientAt(frame);
        return std::to_string(c.x) + "," + std::to_string(c.y) + "," + std::to_string(c.width) + "," +
               std::to_string(c.height) + "," + std::to_string(int(frame.x)) + "," + std::to_string(int(frame.y)) + "," +
               std::to_string(referenceSlack());
    };
    const pid_t pid = m_session.spawn({HOT_KEY_FLOOR, log.string(), request(left), request(right)}, "hot-key-floor");
    // The probe's press of a grabbed key then moves.
    m_probe.pingWindowManager(std::chrono::seconds(1));
    m_loop.runUntil([] { return false; }, milliseconds(200));
    return pid;
}

// The panefit program cycles through the left half's frames: each round of its bursts starts on
// the right side.
void SessionBench::programPhases()
{
    m_phase = "panefit program";
    const std::filesystem::path dataHome = m_session.folders().dataHome;
    std::filesystem::create_directories(dataHome / "Panefit");
    std::ofstream(dataHome / "Panefit" / "settings.json") << R"({"onboardingCompleted": true})";
    const pid_t panefitPid = m_session.spawn({PANEFIT_EXECUTABLE}, "panefit");
    const auto diagnostics = dataHome / "Panefit" / "diagnostics.jsonl";
    // Panefit finishes the move (its read-back, activity entry and log line). It logs a move at
    // its report, once the window has kept still (two seconds) or when the next press ends that
    // watch: its log is a move behind.
    const auto logged = [&] { return linesWith(diagnostics, R"("kind":"move")"); };
    if (!m_probe.waitUntil([&] { return linesWith(diagnostics, R"("kind":"launch")") > 0; }, std::chrono::seconds(20))) {
        fail("panefit did not start on the session");
    } else {
        m_summary.program =
            pressMoves(phase("panefit program: hot key -> window there", "program, one by one"), 0, logged, 1);
        if (!m_summary.program.empty()) {
            pressBurst(phase("panefit program, the second of two presses 50 ms apart (half, two thirds)",
                             "program, 2nd of 2 at 50 ms"),
                       KeyBurst{{leftArrow, leftArrow}, clientsAt(leftCycle(2)), milliseconds(50), m_rightSide}, logged);
            pressBurst(phase("panefit program, the third of three presses 60 ms apart (half, two thirds, third)",
                             "program, 3rd of 3 at 60 ms"),
                       KeyBurst{{leftArrow, leftArrow, leftArrow}, clientsAt(leftCycle(3)), bench::burstSpacing,
                                m_rightSide},
                       logged);
        }
    }
    m_session.stop(panefitPid); // the layout part measures the engine alone
}

// From the XTest press until the window is where it was asked to go, measured as the bare round
// trip is; no press waits behind the last move, and after a program that is a move behind, a
// pause of 50 ms lets it finish (its read back) before the next press.
std::vector<double> SessionBench::pressMoves(PressPhase& out, int slack, const std::function<int()>& logged, int behind)
{
    std::vector<double> times;
    if (!focus()) {
        fail(out.label + ": the test window did not get the focus");
        return times;
    }
    Pinger pinger(m_session.display());
    std::vector<TimePoint> starts;
    const int before = logged();
    holdModifiers({controlL, altL, superL}, true);
    // The left and right halves in turn, as the bare round trip moves; the window is on one.
    const e2e::ServerRect left = clientAt(m_leftHalf), right = clientAt(m_rightHalf);
    bool toLeft = !lands(m_probe.clientRect(m_window).value_or(e2e::ServerRect{}), left, slack);
    for (int i = 0; i < m_moves + 10; ++i) {
        while (xcb_generic_event_t* e = xcb_poll_for_event(m_probe.raw()))
            std::free(e);
        const e2e::ServerRect asked = toLeft ? left : right;
        const std::uint32_t key = toLeft ? leftArrow : rightArrow;
        toLeft = !toLeft;
        const auto start = SteadyClock::now();
        m_probe.key(key, true);
        if (!waitThere(asked, slack)) {
            fail(out.label + ": move " + std::to_string(i + 1) + " did not arrive at" + rectText(asked) +
                 "; the window is at" + rectText(m_probe.clientRect(m_window).value_or(e2e::ServerRect{})));
            times.clear();
            break;
        }
        if (i >= 10) {
            times.push_back(ms(SteadyClock::now() - start));
            starts.push_back(start);
        }
        m_probe.key(key, false);
        if (!m_probe.waitUntil([&] { return logged() >= before + i + 1 - behind; }, std::chrono::seconds(5))) {
            fail(out.label + ": move " + std::to_string(i + 1 - behind) + " was not finished");
            times.clear();
            break;
        }
        if (behind > 0)
            std::this_thread::sleep_for(milliseconds(50));
        m_probe.pingWindowManager(std::chrono::seconds(1));
    }
    holdModifiers({superL, altL, controlL}, false);
    if (!times.empty() && !m_probe.waitUntil([&] { return logged() >= before + m_moves + 10; }, std::chrono::seconds(5))) {
        fail(out.label + ": the last move was not finished");
        times.clear();
    }
    if (!times.empty()) {
        out.times.move = times;
        out.pauses = pinger.longestPauses(spansUntilNext(starts));
    }
    return times;
}

// Ctrl+Alt+Super+Right, held until the window is where the burst's rounds start, unless it is
// already there; `moves` counts the move.
bool SessionBench::toStartByKey(LandWatch& land, const KeyBurst& burst, const std::string& what, int round, int& moves)
{
    if (land.atOneOf(burst.start))
        return true;
    // Held until the window is there, as in the phase before: icewm takes the first key pressed
    // after Super (its menu key), and the program has that key's repeat.
    const auto reset = SteadyClock::now();
    m_probe.key(rightArrow, true);
    const bool there = m_probe.waitUntil([&] { return land.atOneOf(burst.start); }, std::chrono::seconds(2));
    m_probe.key(rightArrow, false);
    ++moves;
    if (!there)
        fail(what + ": round " + std::to_string(round + 1) + ": the move to the round's start did not arrive; seen:" +
             sightingsText(land.seen(), reset));
    return there;
}

// The burst's presses, each on time by this thread's clock.
std::vector<TimePoint> SessionBench::pressKeys(const KeyBurst& burst)
{
    std::vector<TimePoint> presses;
    const auto first = SteadyClock::now();
    for (std::size_t k = 0; k < burst.keys.size(); ++k) {
        std::this_thread::sleep_until(first + static_cast<int>(k) * burst.spacing);
        presses.push_back(SteadyClock::now());
        m_probe.key(burst.keys[k], true);
        std::this_thread::sleep_until(presses.back() + milliseconds(30));
        m_probe.key(burst.keys[k], false);
    }
    return presses;
}

// A burst of presses from the burst's start, until the window is seen at the last press's place
// after the others', each after its press; the figure is the last press's. Every round ends 500
// ms after its last press, so that the pauses around it are its own placements'.
void SessionBench::pressBurst(PressPhase& out, const KeyBurst& burst, const std::function<int()>& logged)
{
    if (!focus()) {
        fail(out.label + ": the test window did not get the focus");
        return;
    }
    LandWatch land(m_session.display(), m_window, burst.slack);
    Pinger pinger(m_session.display());
    std::vector<Span> spans;
    std::vector<double> times;
    const int before = logged();
    int moves = 0;
    holdModifiers({controlL, altL, superL}, true);
    for (int i = 0; i < m_rounds + 1; ++i) {
        if (!toStartByKey(land, burst, out.label, i, moves)) {
            times.clear();
            break;
        }
        std::this_thread::sleep_for(milliseconds(100));
        m_probe.pingWindowManager(std::chrono::seconds(1));
        land.clear();
        const std::vector<TimePoint> presses = pressKeys(burst);
        moves += static_cast<int>(presses.size());
        m_probe.waitUntil([&] { return land.first(burst.wanted.back(), presses.back()).has_value(); },
                          std::chrono::seconds(2));
        const auto seen = seenInOrder(land.seen(), presses, burst.wanted, burst.slack);
        if (!seen) {
            fail(out.label + ": round " + std::to_string(i + 1) + ": the window was not seen where the presses put it, " +
                 "in order; seen:" + sightingsText(land.seen(), presses[0]));
            times.clear();
            break;
        }
        if (i >= 1) {
            times.push_back(ms(seen->back() - presses.back()));
            spans.push_back(around(presses.front(), presses.back()));
        }
        std::this_thread::sleep_until(around(presses.front(), presses.back()).to);
        m_probe.pingWindowManager(std::chrono::seconds(1));
    }
    holdModifiers({superL, altL, controlL}, false);
    if (!times.empty() && !m_probe.waitUntil([&] { return logged() >= before + moves; }, std::chrono::seconds(5))) {
        fail(out.label + ": not every move was finished");
        times.clear();
    }
    if (!times.empty()) {
        out.times.move = times;
        out.pauses = pinger.longestPauses(spans);
    }
}

// 5. A 12-window layout on two monitors; every application already runs.
void SessionBench::layout()
{
    m_phase = "layout";
    const std::filesystem::path dataHome = m_session.folders().dataHome;
    std::filesystem::create_directories(dataHome / "applications");
    std::vector<std::string> ids;
    for (int a = 0; a < 6; ++a) {
        const std::string klass = "BenchApp" + std::to_string(a);
        const std::string bundle = "org.example.bench" + std::to_string(a);
        std::ofstream(dataHome / "applications" / (bundle + ".desktop"))
            << "[Desktop Entry]\nType=Application\nName=" << klass << "\nExec=" << PANEFIT_TEST_CLIENT << " --class "
            << klass << "\nStartupWMClass=" << klass << "\n";
        m_session.spawn({PANEFIT_TEST_CLIENT, "--class", klass, "--windows", "2", "--geometry", "300x200+200+200"}, klass);
        m_probe.waitUntil([&] { return m_probe.windowsOfClass(klass).size() == 2; }, std::chrono::seconds(10));
        ids.push_back(bundle);
    }
    auto makeLayout = [&](bool flipped) {
        WindowLayout layout;
        layout.id = Uuid::random();
        layout.name = "Bench";
        layout.displays = screens::signature(m_desktop.displays());
        for (int i = 0; i < 12; ++i) {
            const int display = i / 6;
            const int cell = flipped ? 5 - i % 6 : i % 6;
            Pane p = Pane::fresh(display, {(cell % 3) * oneThird, (cell / 3) * 0.5, oneThird, 0.5}, Uuid::random);
            p.app = AppRef{ids[i / 2], ids[i / 2]};
            layout.panes.push_back(p);
        }
        return layout;
    };
    for (int run = 0; run < 6; ++run) {
        std::optional<std::vector<PaneResult>> results;
        TimePoint lastPlaced{};
        m_layouts.onPlaced = [&](const AXWindow&, const Rect&) { lastPlaced = SteadyClock::now(); };
        const auto start = SteadyClock::now();
        spawn(m_loop, m_layouts.apply(makeLayout(run % 2 == 1), seconds(8), seconds(20)),
              [&](std::vector<PaneResult> r) { results = std::move(r); });
        if (!m_loop.runUntil([&] { return results.has_value(); }, std::chrono::seconds(60))) {
            fail("layout: an apply did not end");
            return;
        }
        const auto end = SteadyClock::now();
        int placed = 0;
        for (const auto& pr : *results)
            placed += pr.status.kind == PaneStatus::Kind::placed;
        if (placed != 12) {
            fail("layout: only " + std::to_string(placed) + " of 12 panes placed");
            return;
        }
        m_layoutTotal.push_back(ms(end - start));
        m_layoutMoves.push_back(ms(lastPlaced - start));
    }
}

void SessionBench::report() const
{
    const Summary& s = m_summary;
    std::printf("\nx11_latency_bench on a private Xvfb with %s, test window %s, %d moves\n\n", s.manager.c_str(),
                s.client.c_str(), m_moves);
    print("Panefit engine: hot key -> verified move", s.engine);
    print("  of which the key press reaching Panefit", m_delivery);
    print("Panefit engine: the move alone", m_engineOnly);
    print("panefit program: hot key -> window there", s.program);
    print("fair floor: hot key -> window there", s.floor);
    print("bare _NET_MOVERESIZE_WINDOW until there", s.bare);
    print("one xdotool process per move", m_xdotool);
    std::printf("\n");
    for (const PressPhase& p : s.presses)
        printPresses(p);
    std::printf("\n");
    printRatio("panefit program / fair floor", s.program, s.floor);
    printRatio("engine hot key / fair floor", s.engine, s.floor);
    printRatio("fair floor / bare", s.floor, s.bare);
    printRatio("panefit program / bare", s.program, s.bare);
    printRatio("engine hot key / bare", s.engine, s.bare);
    printRatio("xdotool / bare", m_xdotool, s.bare);
    if (!m_layoutTotal.empty()) {
        const auto lt = percentiles(m_layoutTotal), lm = percentiles(m_layoutMoves);
        std::printf("\n12-window layout on two monitors (launches excluded), median of %zu applies:\n",
                    m_layoutTotal.size());
        std::printf("  until the last window was placed   %8.3f ms\n", lm.p50);
        std::printf("  whole apply (stacking pauses too)  %8.3f ms\n", lt.p50);
        if (!s.bare.empty())
            std::printf("  sum of 12 bare moves (12 x p50)    %8.3f ms\n", 12 * percentiles(s.bare).p50);
    }
}

Summary runUnder(const std::string& wm, const Client& client, int moves, int rounds, const std::filesystem::path& workDir)
{
    Summary summary;
    summary.manager = wm;
    summary.client = client.name;
    auto fail = [&](std::string why) {
        std::fprintf(stderr, "x11_latency_bench: %s, %s: %s\n", wm.c_str(), client.name.c_str(), why.c_str());
        summary.failures.push_back(std::move(why));
    };
    e2e::XSession session(workDir / ("x-" + wm + "-" + client.name), 3840, 1200,
                          {{"Left", 0, 0, 1920, 1200, true}, {"Right", 1920, 0, 1920, 1080, false}}, false);
    std::string error = session.error().empty() ? session.startWindowManager(wm) : session.error();
    if (!error.empty()) {
        fail(error);
        return summary;
    }
    // The engine runs in this process, and reads the session's applications and display.
    e2e::ScopedEnvironment environment(session.environment());
    os::PollLoop loop;
    auto desktop = x11::Desktop::open(loop, loop, session.display(), &error);
    if (!desktop) {
        fail(error);
        return summary;
    }
    loop.watch(desktop->fileDescriptor(), [&] { desktop->processPendingEvents(); });
    SessionBench(session, loop, *desktop, client, summary, moves, rounds).run();
    loop.unwatch(desktop->fileDescriptor());
    return summary;
}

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

// Every session's hot key against the fair floor and the bare request, and whether it ran to the end.
int printRatios(const std::vector<Summary>& all)
{
    std::printf("\nHot key -> window there (ms), against the fair floor (hot_key_floor: the same keys, grab and\n"
                "press, one _NET_MOVERESIZE_WINDOW for the focused window) and the bare request without a key:\n");
    std::printf("%-9s %-6s %8s %8s %8s %8s %8s %8s %8s %8s | %6s %6s %6s %6s | %6s %6s %6s %6s\n", "manager", "window",
                "floor50", "floor95", "prog50", "prog95", "engine50", "engine95", "bare50", "bare95", "pr/fl", "p95",
                "en/fl", "p95", "pr/ba", "p95", "en/ba", "p95");
    int status = 0;
    for (const Summary& s : all) {
        std::printf("%-9s %-6s %8s %8s %8s %8s %8s %8s %8s %8s | %6s %6s %6s %6s | %6s %6s %6s %6s\n",
                    s.manager.c_str(), s.client.c_str(), cell(s.floor, false).c_str(), cell(s.floor, true).c_str(),
                    cell(s.program, false).c_str(), cell(s.program, true).c_str(), cell(s.engine, false).c_str(),
                    cell(s.engine, true).c_str(), cell(s.bare, false).c_str(), cell(s.bare, true).c_str(),
                    ratio(s.program, s.floor, false).c_str(), ratio(s.program, s.floor, true).c_str(),
                    ratio(s.engine, s.floor, false).c_str(), ratio(s.engine, s.floor, true).c_str(),
                    ratio(s.program, s.bare, false).c_str(), ratio(s.program, s.bare, true).c_str(),
                    ratio(s.engine, s.bare, false).c_str(), ratio(s.engine, s.bare, true).c_str());
        for (const std::string& f : s.failures)
            std::printf("%-16s   %s\n", "", f.c_str());
        status = s.failures.empty() ? status : 1;
    }
    std::printf("(pr: the panefit program, en: the engine in this process, fl: the fair floor, ba: the bare request;\n"
                " targets: the program at most 1.2x the floor at p50 and 1.5x at p95)\n");
    return status;
}

// "12.3" at p50 or p90, or the largest, of a phase's figures; "" when it has none.
std::string quantileCell(const std::vector<double>& v, int which)
{
    if (v.empty())
        return "";
    const bench::Quantiles q = bench::quantiles(v);
    char text[32];
    std::snprintf(text, sizeof text, "%.1f",
                  which == 50 ? q.p50 : which == 90 ? q.p90 : *std::max_element(v.begin(), v.end()));
    return text;
}

// Every press phase of every session: until the move was seen, perform() returned and the report
// came, and the longest pause of the pinging connection around each placement.
void printPressTable(const std::vector<Summary>& all)
{
    std::printf("\nPress phases (ms), from the press (the last of a burst) until the window is seen there, until\n"
                "perform() returned and until the report came; and the longest time a connection pinging the\n"
                "server every millisecond waited for an answer, from 50 ms before the press until 500 ms after:\n");
    std::printf("%-9s %-6s %-26s %7s %7s %7s %7s %8s %8s %7s %7s %8s %4s\n", "manager", "window", "phase", "move50",
                "move90", "ret50", "ret90", "report50", "report90", "pause50", "pause90", "pausemax", "n");
    for (const Summary& s : all)
        for (const PressPhase& p : s.presses) {
            if (p.times.move.empty()) {
                std::printf("%-9s %-6s %-26s %7s\n", s.manager.c_str(), s.client.c_str(), p.row.c_str(), "-");
                continue;
            }
            std::printf("%-9s %-6s %-26s %7s %7s %7s %7s %8s %8s %7s %7s %8s %4zu\n", s.manager.c_str(),
                        s.client.c_str(), p.row.c_str(), quantileCell(p.times.move, 50).c_str(),
                        quantileCell(p.times.move, 90).c_str(), quantileCell(p.times.returned, 50).c_str(),
                        quantileCell(p.times.returned, 90).c_str(), quantileCell(p.times.report, 50).c_str(),
                        quantileCell(p.times.report, 90).c_str(), quantileCell(p.pauses, 50).c_str(),
                        quantileCell(p.pauses, 90).c_str(), quantileCell(p.pauses, 100).c_str(), p.times.move.size());
        }
    std::printf("(-: the phase did not run to the end; see the lines under the table above)\n");
}

} // namespace

int main(int argc, char** argv)
{
    int moves = 300, rounds = 20;
    std::string which = "all", whichClient = "xterm";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--wm" && i + 1 < argc)
            which = argv[++i];
        else if (a == "--client" && i + 1 < argc)
            whichClient = argv[++i];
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
    const std::vector<Client> chosen = clientsNamed(whichClient);
    if (chosen.empty()) {
        std::fprintf(stderr, "x11_latency_bench: no installed test window called %s\n", whichClient.c_str());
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
        for (const Client& c : chosen)
            all.push_back(runUnder(m, c, moves, rounds, removeFolder.path));
    const int status = printRatios(all);
    printPressTable(all);
    return status;
}
