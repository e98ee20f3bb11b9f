// What a user feels on a KWin Wayland session, in one run on one private headless KWin: from a hot
// key (a fake-input press) until Panefit's engine over the KWin backend has sent the move (perform()
// returns once the writes are out, without waiting for the window), against the bare path a KWin
// script has: a `frameGeometry` assignment sent to a script as the answer to its call, until the
// script's report of the frameGeometryChanged that shows the window there (and, apart, until the
// frame has been still for 15 ms, as Panefit's agent waits). Through the engine also one press, two
// presses 50 ms apart and three presses 60 ms apart, each with its report (which comes once the
// moved window has kept still, two seconds after the move at the soonest): from the last press
// until a script of the benchmark's sees KWin give the window the frame reported, until perform()
// returned, and until the report. Both on a Wayland terminal (weston-terminal) and an Xwayland
// xterm, moving between the left half and the right two thirds of the first output (each move
// changes place and size).
//
//   kwin_latency_bench [--rounds N] [moves]   (moves per window and path, at least 50, 200 by
//                                              default; N rounds of the one press, the two presses
//                                              and the three presses, at least 10, 20 by default,
//                                              about 2.5 s each)

#include "press_figures.h"

#include "kwin/kwin_session.h"
#include "kwin/test_bus.h"

#include "engine/geometry.h"
#include "engine/placement.h"
#include "engine/screens.h"
#include "engine/window_manager.h"
#include "engine/window_watcher.h"
#include "platform/kwin/kwin_desktop.h"
#include "platform/linux/poll_loop.h"

#include <nlohmann/json.hpp>
#include <systemd/sd-bus.h>

#include <linux/input-event-codes.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace panefit;
using kwintest::KWinSession;
using SteadyClock = std::chrono::steady_clock;

namespace {

double ms(SteadyClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Figures {
    double p50 = 0, p90 = 0;
    std::size_t n = 0;
};

Figures percentiles(const std::vector<double>& v)
{
    const bench::Quantiles q = bench::quantiles(v);
    return {q.p50, q.p90, v.size()};
}

// --- The bare path: a script that asks for a frame, assigns it and reports the change ---------

const char* const benchService = "org.panefit.LatencyBench";

// The script long-polls Next for the frame to assign (an empty answer ends it) and assigns it.
// Without `settleMs` it reports the frame with Moved at the first frameGeometryChanged that puts
// the window's origin there; with it, as Panefit's agent does: once the frame has been still for
// `settleMs` after a change (or `settleMs` × 10 without one). Then it asks for the next.
// A script's find(): the window of KWin's id `windowId`, or null.
std::string findWindowScript(const std::string& windowId)
{
    return R"(    var ID = ")" + windowId + R"(";
    function find() {
        var list = workspace.clientList();
        for (var i = 0; i < list.length; ++i)
            if (String(list[i].internalId) === ID)
                return list[i];
        return null;
    }
)";
}

std::string bareScript(const std::string& windowId)
{
    return R"((function () {
    var SERVICE = ")" + std::string(benchService) + R"(", PATH = "/bench", IFACE = "org.panefit.LatencyBench";
)" + findWindowScript(windowId) + R"(    function report(w) {
        var g = w.frameGeometry;
        callDBus(SERVICE, PATH, IFACE, "Moved", JSON.stringify({x: g.x, y: g.y, width: g.width, height: g.height}));
        next();
    }
    function next() {
        callDBus(SERVICE, PATH, IFACE, "Next", function (text) {
            var t = null;
            try { t = JSON.parse(text); } catch (e) { return; }
            if (!t || !(t.width > 0))
                return;
            var w = find();
            if (!w) {
                callDBus(SERVICE, PATH, IFACE, "Moved", JSON.stringify({error: "no window"}));
                return;
            }
            var reported = false;
            var onChange;
            if (t.settleMs > 0) {
                var timer = new QTimer();
                timer.singleShot = true;
                timer.interval = t.settleMs * 10;
                onChange = function () {
                    timer.interval = t.settleMs;
                    timer.start();
                };
                timer.timeout.connect(function () {
                    if (reported)
                        return;
                    reported = true;
                    w.frameGeometryChanged.disconnect(onChange);
                    report(w);
                });
                timer.start();
            } else {
                onChange = function () {
                    var g = w.frameGeometry;
                    if (reported || g.x !== t.x || g.y !== t.y)
                        return;
                    reported = true;
                    w.frameGeometryChanged.disconnect(onChange);
                    report(w);
                };
            }
            w.frameGeometryChanged.connect(onChange);
            w.frameGeometry = {x: t.x, y: t.y, width: t.width, height: t.height};
        });
    }
    next();
})();
)";
}

// The bench's side of the bare path, on a bus connection of its own: holds the script's Next call
// until the bench sends a frame, and takes its Moved reports.
class BareService {
public:
    explicit BareService(sd_bus* bus) : m_bus(bus)
    {
        static const sd_bus_vtable vtable[] = {
            SD_BUS_VTABLE_START(0),
            SD_BUS_METHOD("Next", "", "s", &BareService::onNext, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_METHOD("Moved", "s", "", &BareService::onMoved, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_VTABLE_END,
        };
        m_ok = sd_bus_add_object_vtable(bus, &m_slot, "/bench", "org.panefit.LatencyBench", vtable, this) >= 0 &&
               sd_bus_request_name(bus, benchService, 0) >= 0;
    }
    ~BareService()
    {
        answer("");
        sd_bus_slot_unref(m_slot);
    }
    BareService(const BareService&) = delete;
    BareService& operator=(const BareService&) = delete;

    bool ok() const { return m_ok; }
    bool waiting() const { return m_next != nullptr; }
    // Answers the waiting Next with a frame; the moment the answer left.
    std::optional<SteadyClock::time_point> send(const Rect& frame, int settleMs = 0)
    {
        moved.reset();
        const std::string text = nlohmann::json{{"x", frame.x},         {"y", frame.y}, {"width", frame.width},
                                                {"height", frame.height}, {"settleMs", settleMs}}
                                     .dump();
        const auto sent = SteadyClock::now();
        if (!answer(text))
            return std::nullopt;
        return sent;
    }

    // The last report: its moment and text.
    std::optional<std::pair<SteadyClock::time_point, std::string>> moved;

private:
    bool answer(const std::string& text)
    {
        if (!m_next)
            return false;
        const int r = sd_bus_reply_method_return(m_next, "s", text.c_str());
        sd_bus_message_unref(m_next);
        m_next = nullptr;
        sd_bus_flush(m_bus);
        return r >= 0;
    }
    static int onNext(sd_bus_message* m, void* self, sd_bus_error*)
    {
        auto* s = static_cast<BareService*>(self);
        sd_bus_message_unref(s->m_next);
        s->m_next = sd_bus_message_ref(m);
        return 1; // answered later
    }
    static int onMoved(sd_bus_message* m, void* self, sd_bus_error*)
    {
        const auto now = SteadyClock::now();
        const char* text = nullptr;
        sd_bus_message_read(m, "s", &text);
        static_cast<BareService*>(self)->moved.emplace(now, text ? text : "");
        return sd_bus_reply_method_return(m, "");
    }

    sd_bus* m_bus;
    sd_bus_slot* m_slot = nullptr;
    sd_bus_message* m_next = nullptr;
    bool m_ok = false;
};

// --- The frames KWin gives the window, for the press phases ---------------------------------

const char* const watchService = "org.panefit.LatencyWatch";

// A script that reports the window's frame with Seen at once and at every frameGeometryChanged,
// until it is unloaded.
std::string watchScript(const std::string& windowId)
{
    return R"((function () {
    var SERVICE = ")" + std::string(watchService) + R"(", PATH = "/watch", IFACE = "org.panefit.LatencyWatch";
)" + findWindowScript(windowId) + R"(    var w = find();
    if (!w) {
        callDBus(SERVICE, PATH, IFACE, "Seen", JSON.stringify({error: "no window"}));
        return;
    }
    function seen() {
        var g = w.frameGeometry;
        callDBus(SERVICE, PATH, IFACE, "Seen", JSON.stringify({x: g.x, y: g.y, width: g.width, height: g.height}));
    }
    w.frameGeometryChanged.connect(seen);
    seen();
})();
)";
}

// Every frame the watch script reports, each stamped as its report arrives: on a thread and a bus
// connection of their own, so that the moment a move lands is taken while the engine, on the main
// thread, may still be busy with the press that made it.
class FrameWatch {
public:
    using Sighting = bench::Sightings<Rect>::Sighting;

    explicit FrameWatch(const std::string& busAddress)
    {
        std::promise<bool> ready;
        auto readyNow = ready.get_future();
        m_thread = std::thread([this, busAddress, ready = std::move(ready)]() mutable { run(busAddress, ready); });
        m_ok = readyNow.get();
    }
    ~FrameWatch()
    {
        m_stop = true;
        m_thread.join();
    }
    FrameWatch(const FrameWatch&) = delete;
    FrameWatch& operator=(const FrameWatch&) = delete;

    // Whether its service is on the bus.
    bool ok() const { return m_ok; }
    void clear() { m_sightings.clear(); }
    std::vector<Sighting> seen() const { return m_sightings.seen(); }

private:
    void run(const std::string& busAddress, std::promise<bool>& ready)
    {
        static const sd_bus_vtable vtable[] = {
            SD_BUS_VTABLE_START(0),
            SD_BUS_METHOD("Seen", "s", "", &FrameWatch::onSeen, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_VTABLE_END,
        };
        auto bus = testing::connectBus(busAddress);
        sd_bus_slot* slot = nullptr;
        const bool ok = bus && sd_bus_add_object_vtable(bus.get(), &slot, "/watch", watchService, vtable, this) >= 0 &&
                        sd_bus_request_name(bus.get(), watchService, 0) >= 0;
        ready.set_value(ok);
        while (ok && !m_stop) {
            const int r = sd_bus_process(bus.get(), nullptr);
            if (r < 0)
                break;
            if (r == 0)
                sd_bus_wait(bus.get(), 20000); // microseconds: m_stop is looked at that often
        }
        sd_bus_slot_unref(slot);
    }
    static int onSeen(sd_bus_message* m, void* self, sd_bus_error*)
    {
        const auto now = SteadyClock::now();
        const char* text = nullptr;
        sd_bus_message_read(m, "s", &text);
        const auto json = nlohmann::json::parse(text ? text : "", nullptr, false);
        if (json.is_object() && json.contains("width")) {
            static_cast<FrameWatch*>(self)->m_sightings.add(
                now, Rect(json.value("x", 0.0), json.value("y", 0.0), json.value("width", 0.0), json.value("height", 0.0)));
        }
        return sd_bus_reply_method_return(m, "");
    }

    std::thread m_thread;
    std::atomic<bool> m_stop = false;
    bool m_ok = false;
    bench::Sightings<Rect> m_sightings;
};

// Loads a script into KWin and runs it; empty when it runs, else why not.
std::string runScript(sd_bus* bus, const std::filesystem::path& file, const std::string& name)
{
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    int id = -1;
    std::string why;
    if (sd_bus_call_method(bus, "org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", "loadScript", &error, &reply,
                           "ss", file.c_str(), name.c_str()) < 0 ||
        sd_bus_message_read(reply, "i", &id) < 0 || id < 0)
        why = std::string("loadScript failed: ") + (error.message ? error.message : "");
    sd_bus_message_unref(reply);
    reply = nullptr;
    sd_bus_error_free(&error);
    if (why.empty() && sd_bus_call_method(bus, "org.kde.KWin", ("/" + std::to_string(id)).c_str(), "org.kde.kwin.Script",
                                          "run", &error, &reply, "") < 0)
        why = std::string("run failed: ") + (error.message ? error.message : "");
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    return why;
}

struct WindowFigures {
    std::string label;
    Figures hotKey, delivery, engine, bare, bareSettled;
    // Through the engine, each with its report: one press, the second of two presses 50 ms apart,
    // and the third of three presses 60 ms apart.
    Figures singleMove, singleReturned, singleReport, pairMove, pairReturned, pairReport, burstMove, burstReturned,
        burstReport;
    bool ok = false;
};

struct Client {
    std::string label;
    std::vector<std::string> argv;
    KWinSession::ClientKind kind;
    std::string resourceClass;
};

} // namespace

int main(int argc, char** argv)
{
    int moves = 200, rounds = 20;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--rounds" && i + 1 < argc)
            rounds = std::max(10, std::atoi(argv[++i]));
        else
            moves = std::max(50, std::atoi(argv[i]));
    }
    const int warmUp = 10;

    KWinSession session;
    const auto started = session.start();
    if (!started.up()) {
        std::fprintf(stderr, "kwin_latency_bench: no KWin session: %s\n", started.reason.c_str());
        return started.skipped() ? 77 : 1;
    }
    // Panefit runs in the session: its variables (the keyboard layout file, applications' entries).
    for (const std::string& line : session.environment()) {
        const auto eq = line.find('=');
        if (eq != std::string::npos)
            ::setenv(line.substr(0, eq).c_str(), line.substr(eq + 1).c_str(), 1);
    }

    os::PollLoop loop;
    std::string error;
    auto desktop = kwin::KWinDesktop::open(loop, loop, {session.busAddress(), (session.dir() / "agent").string()}, &error);
    if (!desktop) {
        std::fprintf(stderr, "kwin_latency_bench: the KWin backend did not open: %s\n", error.c_str());
        return 1;
    }
    loop.watch(desktop->fileDescriptor(), [&] { desktop->processPendingEvents(); });
    PlatformServices services = desktop->services();
    WindowWatcher watcher(services.trust, services.windows, services.workspace, loop);
    bench::Reports reports; // outlives the manager and its watches
    WindowManager manager(WindowManager::Options{0, false, 60}, services, watcher, loop, loop);

    auto benchBus = testing::connectBus(session.busAddress());
    if (!benchBus) {
        std::fprintf(stderr, "kwin_latency_bench: no connection to the session's bus\n");
        return 1;
    }
    BareService bare(benchBus.get());
    if (!bare.ok()) {
        std::fprintf(stderr, "kwin_latency_bench: could not export the bench's object\n");
        return 1;
    }
    // Messages that came in during a synchronous call on the connection wait in its queue, with
    // nothing left to read on its descriptor: every wait for the script processes them first.
    auto pumpBench = [&] {
        while (sd_bus_process(benchBus.get(), nullptr) > 0) {
        }
    };
    loop.watch(sd_bus_get_fd(benchBus.get()), pumpBench);

    const auto all = screens::all(desktop->displays());
    if (all.empty()) {
        std::fprintf(stderr, "kwin_latency_bench: no screens\n");
        return 1;
    }
    const Rect leftHalf = geometry::frameFor({0, 0, 0.5, 1}, all[0].visibleFrame, 0);
    const Rect rightTwoThirds = geometry::frameFor({oneThird, 0, 1 - oneThird, 1}, all[0].visibleFrame, 0);

    // Ctrl+Alt+Meta+Left, the left half's default combination (KWin takes Ctrl+Alt+F1…F12 to switch
    // virtual terminals).
    const std::uint16_t leftArrow = 123;
    const std::uint64_t control = 0x40000, option = 0x80000, command = 0x100000;
    const std::vector<int> chordModifiers{KEY_LEFTCTRL, KEY_LEFTALT, KEY_LEFTMETA};

    const Client clients[] = {
        {"weston-terminal (Wayland)", {"weston-terminal"}, KWinSession::ClientKind::wayland,
         "org.freedesktop.weston.wayland-terminal"},
        {"xterm (Xwayland)", {"xterm", "-class", "PanefitBenchXterm"}, KWinSession::ClientKind::x11, "PanefitBenchXterm"},
    };
    std::vector<WindowFigures> results;
    for (const Client& client : clients) {
        WindowFigures figures;
        figures.label = client.label;
        if (session.spawn(client.argv, client.kind) < 0) {
            std::fprintf(stderr, "kwin_latency_bench: %s did not start\n", client.argv[0].c_str());
            results.push_back(figures);
            continue;
        }
        const auto uuid = session.waitForWindow(client.resourceClass, std::chrono::seconds(30));
        std::optional<Element> window;
        if (uuid)
            loop.runUntil([&] { return (window = desktop->elementOf(*uuid)).has_value(); }, seconds(10.0));
        if (!window) {
            std::fprintf(stderr, "kwin_latency_bench: no window of %s\n", client.label.c_str());
            results.push_back(figures);
            continue;
        }
        desktop->windows().setFocused(*window, true);
        loop.runUntil(
            [&] {
                auto app = desktop->workspace().frontmostApplication();
                auto pid = desktop->windows().pid(*window);
                return app && pid && app->pid == *pid;
            },
            seconds(10.0));
        bool failed = false;

        // 1. Hot key to the move sent through the engine. What a press does is the phase's.
        auto place = [&](Placement p) { reports.perform(manager, p); };
        std::vector<bench::Reports::Heard>& heard = reports.heard;
        std::vector<SteadyClock::time_point>& returned = reports.returned;
        // Fails the window's run with why, when there is a why.
        auto check = [&](const std::string& what, const std::string& why) {
            if (!why.empty()) {
                std::fprintf(stderr, "kwin_latency_bench: %s, %s: %s\n", client.label.c_str(), what.c_str(), why.c_str());
                failed = true;
            }
            return why.empty();
        };
        auto concluded = [&] { return reports.concluded(manager); };
        // perform() returns before the window has answered; the next move waits for that answer,
        // as a person who sees the window move does: moves faster than the client redraws would
        // pile up its work (a terminal asked for hundreds of sizes in a row lags by seconds).
        auto answered = [&] {
            loop.runUntil([&] { return !desktop->windows().writesPending(*window); }, seconds(2.0));
        };
        bool toLeft = false;
        std::function<void()> onPress = [&] {
            toLeft = !toLeft;
            place(toLeft ? Placement::leftHalf : Placement::rightTwoThirds);
        };
        std::optional<SteadyClock::time_point> done;
        SteadyClock::time_point pressed{};
        auto hotKey = desktop->hotKeys().registerHotKey(leftArrow, control | option | command, [&] {
            pressed = SteadyClock::now();
            onPress();
            done = SteadyClock::now();
        });
        if (!hotKey.isRegistered()) {
            std::fprintf(stderr, "kwin_latency_bench: the hot key was refused (%d)\n", static_cast<int>(hotKey.code));
            return 1;
        }
        // Presses the hot key; false (and the window's run failed) when the chord could not be sent.
        auto press = [&] { return check("the hot key", session.sendChordNow(chordModifiers, KEY_LEFT)); };
        auto noMoveAfterPress = [&] {
            std::ifstream keysLog(session.dir() / "fake_input.log");
            std::string said((std::istreambuf_iterator<char>(keysLog)), std::istreambuf_iterator<char>());
            return "no move after a press" + (said.empty() ? std::string() : "; the fake-input client said: " + said);
        };
        std::vector<double> hotKeyMs, deliveryMs;
        for (int i = 0; i < moves + warmUp && !failed; ++i) {
            done.reset();
            heard.clear();
            const auto start = SteadyClock::now();
            if (!press())
                break;
            if (!loop.runUntil([&] { return done.has_value(); }, seconds(5.0))) {
                check("hot key", noMoveAfterPress());
                break;
            }
            // The release and the agent's last events are in before the next press.
            loop.runUntil([] { return false; }, seconds(0.010));
            answered();
            if (!check("hot key, move " + std::to_string(i + 1), concluded()))
                break;
            if (i >= warmUp) {
                hotKeyMs.push_back(ms(*done - start));
                deliveryMs.push_back(ms(pressed - start));
            }
        }

        // Each press of the next two phases waits for its report, which comes two seconds after
        // the move at the soonest: a round each, after one that warms up. KWin's own view of the
        // window is a script of the benchmark's that reports every frame it gives the window.
        std::optional<FrameWatch> frames;
        const std::string watchName = "panefit-latency-watch-" + std::to_string(results.size());
        if (!failed) {
            frames.emplace(session.busAddress());
            const auto watchFile = session.dir() / (watchName + ".js");
            std::ofstream(watchFile) << watchScript(*uuid);
            if (check("the frame watch", frames->ok() ? runScript(benchBus.get(), watchFile, watchName)
                                                       : "its service could not be put on the bus"))
                check("the frame watch", loop.runUntil([&] { return !frames->seen().empty(); }, seconds(5.0))
                                             ? ""
                                             : "the script reported no frame");
        }
        // When KWin first gave the window the frame `report` names, at or after `from`; the index
        // of that report in `sightings`, which is searched from `next` on.
        auto landed = [](const std::vector<FrameWatch::Sighting>& sightings, std::size_t next,
                         SteadyClock::time_point from, const MoveOutcome& report) -> std::optional<std::size_t> {
            for (; report.record && next < sightings.size(); ++next)
                if (sightings[next].first >= from && geometry::approximatelyEqual(sightings[next].second, report.record->to, 1))
                    return next;
            return std::nullopt;
        };
        auto runTill = [&](SteadyClock::time_point when) {
            loop.runUntil([&] { return SteadyClock::now() >= when; },
                          std::chrono::duration_cast<Duration>(when - SteadyClock::now()) + std::chrono::milliseconds(1));
        };

        // 1b. One press: until KWin gives the window the frame the report names, until perform()
        // returned, and until the report came.
        bench::PressTimes single, pair, burst;
        for (int i = 0; i < rounds + 1 && !failed; ++i) {
            reports.clear();
            done.reset();
            frames->clear();
            const Rect target = toLeft ? rightTwoThirds : leftHalf; // the press turns toLeft
            const auto start = SteadyClock::now();
            if (!press())
                break;
            std::string why;
            if (!loop.runUntil([&] { return done.has_value(); }, seconds(5.0)))
                why = noMoveAfterPress();
            else if (!loop.runUntil([&] { return !heard.empty(); }, seconds(10.0)))
                why = "the move was not reported";
            else
                why = bench::reportFault(heard[0].outcome, target);
            const auto sightings = frames->seen();
            const auto at = why.empty() ? landed(sightings, 0, start, heard[0].outcome) : std::nullopt;
            if (why.empty() && !at)
                why = "KWin never gave the window the frame reported, " + bench::text(heard[0].outcome.record->to);
            if (!check("one press, round " + std::to_string(i + 1), why))
                break;
            if (i >= 1)
                single.add(start, sightings[*at].first, returned[0], heard[0].at);
            loop.runUntil([] { return false; }, seconds(0.010));
        }

        // 1c. Presses in quick succession, the left half each time with cycling on: two presses
        // 50 ms apart step the window to the left half and two thirds, three presses 60 ms apart
        // to the left half, two thirds and third, each move at its press, whether the window has
        // answered the press before or not. The figures are the last press's; each report must
        // name the frame its press left (the next press reads it when it ends that watch), or say
        // that the next press came before the window answered.
        manager.options.cycling = true;
        auto frameOf = [&](Placement p) { return geometry::frameFor(*placement::unitRect(p), all[0].visibleFrame, 0); };
        onPress = [&] { place(Placement::leftHalf); };
        auto bursts = [&]<std::size_t N>(const std::string& name, std::chrono::milliseconds spacing,
                                         const std::array<Rect, N>& cycle, bench::PressTimes& times) {
            for (int i = 0; i < rounds + 1 && !failed; ++i) {
                const std::string round = name + ", round " + std::to_string(i + 1);
                // From the right two thirds, outside the left half's cycle. Unless the press before
                // left it there: asked again, a terminal short of the frame by its cells is reported
                // as kept where it was.
                std::string why;
                if (heard.empty() || !bench::reportFault(heard.back().outcome, rightTwoThirds).empty()) {
                    heard.clear();
                    place(Placement::rightTwoThirds);
                    loop.runUntil([] { return false; }, seconds(0.2));
                    answered();
                    if (why = concluded(); why.empty())
                        why = bench::reportFault(heard.back().outcome, rightTwoThirds);
                }
                if (!check(round + ", the move to the right two thirds", why))
                    return;
                reports.clear();
                frames->clear();
                std::array<SteadyClock::time_point, N> presses{};
                const auto first = SteadyClock::now();
                bool sent = true;
                for (std::size_t k = 0; k < N && sent; ++k) {
                    runTill(first + k * spacing);
                    presses[k] = SteadyClock::now();
                    sent = press();
                }
                if (!sent)
                    return;
                loop.runUntil([&] { return heard.size() >= N; }, seconds(10.0));
                why = bench::burstFault(presses, reports, cycle, spacing);
                // KWin gave the window the reported frames in order, each after its press; a press
                // the next one came before the window answered need not have shown.
                const auto sightings = frames->seen();
                std::size_t next = 0;
                std::optional<std::size_t> last;
                for (std::size_t k = 0; k < N && why.empty(); ++k) {
                    if (k + 1 < N && bench::endedBeforeAnswer(heard[k].outcome))
                        continue;
                    if ((last = landed(sightings, next, presses[k], heard[k].outcome))) {
                        next = *last + 1;
                        continue;
                    }
                    why = "KWin did not give the window the reported frames in order; it gave:";
                    for (const auto& [when, frame] : sightings)
                        why += " " + bench::text(frame) + " at +" + std::to_string(int(ms(when - presses[0]))) + " ms";
                }
                if (!check(round, why))
                    return;
                if (i >= 1)
                    times.add(presses[N - 1], sightings[*last].first, returned[N - 1], heard[N - 1].at);
                loop.runUntil([] { return false; }, seconds(0.010));
            }
        };
        bursts("two presses", std::chrono::milliseconds(50), std::array<Rect, 2>{leftHalf, frameOf(Placement::leftTwoThirds)},
               pair);
        bursts("three presses", bench::burstSpacing,
               std::array<Rect, 3>{leftHalf, frameOf(Placement::leftTwoThirds), frameOf(Placement::leftThird)}, burst);
        manager.options.cycling = false;
        onPress = [] {};
        desktop->hotKeys().unregisterHotKey(hotKey.id);
        if (frames) {
            session.unloadScript(watchName);
            frames.reset();
        }

        // 2. The engine's move alone, without the key.
        std::vector<double> engineMs;
        for (int i = 0; i < moves + warmUp && !failed; ++i) {
            toLeft = !toLeft;
            heard.clear();
            const auto start = SteadyClock::now();
            place(toLeft ? Placement::leftHalf : Placement::rightTwoThirds);
            const auto moved = SteadyClock::now();
            loop.runUntil([] { return false; }, seconds(0.010));
            answered();
            if (!check("engine alone, move " + std::to_string(i + 1), concluded()))
                break;
            if (i >= warmUp)
                engineMs.push_back(ms(moved - start));
        }

        // 3. The bare path, with the same frames in KWin's coordinates (here the engine's: the
        // first output's top-left corner is KWin's origin too).
        std::vector<double> bareMs;
        const std::string scriptName = "panefit-latency-bare-" + std::to_string(results.size());
        const auto scriptFile = session.dir() / (scriptName + ".js");
        std::ofstream(scriptFile) << bareScript(*uuid);
        if (!failed) {
            if (std::string why = runScript(benchBus.get(), scriptFile, scriptName); !why.empty()) {
                std::fprintf(stderr, "kwin_latency_bench: the bare script: %s\n", why.c_str());
                failed = true;
            }
        }
        // First at the first change, then as the agent reports: still for 15 ms.
        std::vector<double> bareSettledMs;
        for (int settleMs : {0, 15}) {
            std::vector<double>& timings = settleMs ? bareSettledMs : bareMs;
            for (int i = 0; i < moves + warmUp && !failed; ++i) {
                if (!loop.runUntil([&] { return pumpBench(), bare.waiting(); }, seconds(5.0))) {
                    std::fprintf(stderr, "kwin_latency_bench: the bare script did not ask for a frame\n%s\n",
                                 session.logTail().c_str());
                    failed = true;
                    break;
                }
                toLeft = !toLeft;
                const auto sent = bare.send(toLeft ? leftHalf : rightTwoThirds, settleMs);
                if (!sent || !loop.runUntil([&] { return pumpBench(), bare.moved.has_value(); }, seconds(5.0)) ||
                    bare.moved->second.find("error") != std::string::npos) {
                    std::fprintf(stderr, "kwin_latency_bench: no bare move (%s)\n", client.label.c_str());
                    failed = true;
                    break;
                }
                if (i >= warmUp)
                    timings.push_back(ms(bare.moved->first - *sent));
                loop.runUntil([] { return false; }, seconds(0.010));
            }
        }
        loop.runUntil([&] { return pumpBench(), bare.waiting(); }, seconds(1.0));
        bare.send(Rect(0, 0, 0, 0)); // ends the script's chain
        session.unloadScript(scriptName);

        figures.hotKey = percentiles(hotKeyMs);
        figures.delivery = percentiles(deliveryMs);
        figures.engine = percentiles(engineMs);
        figures.bare = percentiles(bareMs);
        figures.bareSettled = percentiles(bareSettledMs);
        figures.singleMove = percentiles(single.move);
        figures.singleReturned = percentiles(single.returned);
        figures.singleReport = percentiles(single.report);
        figures.pairMove = percentiles(pair.move);
        figures.pairReturned = percentiles(pair.returned);
        figures.pairReport = percentiles(pair.report);
        figures.burstMove = percentiles(burst.move);
        figures.burstReturned = percentiles(burst.returned);
        figures.burstReport = percentiles(burst.report);
        figures.ok = !failed;
        results.push_back(figures);
    }
    loop.unwatch(sd_bus_get_fd(benchBus.get()));
    loop.unwatch(desktop->fileDescriptor());

    std::printf("\nkwin_latency_bench: one headless KWin (kwin_wayland --virtual, two outputs of 1280x800), "
                "%d moves per window and path,\nleft half <-> right two thirds of the first output (ms)\n\n",
                moves);
    std::printf("%-46s", "");
    for (const auto& r : results)
        std::printf(" %28s", r.label.c_str());
    std::printf("\n%-46s", "");
    for (std::size_t i = 0; i < results.size(); ++i)
        std::printf(" %13s %14s", "p50", "p90");
    std::printf("\n");
    // A figure per window; a heading alone without a field.
    auto row = [&](const char* what, Figures WindowFigures::*field) {
        std::printf("%-46s", what);
        for (const auto& r : results) {
            if (!field)
                continue;
            if ((r.*field).n == 0)
                std::printf(" %13s %14s", "-", "-");
            else
                std::printf(" %13.3f %14.3f", (r.*field).p50, (r.*field).p90);
        }
        std::printf("\n");
    };
    row("Panefit: hot key -> perform() returned", &WindowFigures::hotKey);
    row("  of which the key reaching Panefit's action", &WindowFigures::delivery);
    row("Panefit: perform() alone", &WindowFigures::engine);
    row("bare: frameGeometry -> frameGeometryChanged", &WindowFigures::bare);
    row("bare, still for 15 ms (the agent's rule)", &WindowFigures::bareSettled);
    std::printf("\nWith the report (the window kept still, two seconds after the move at the soonest), %d rounds:\n",
                rounds);
    row("one press: hot key -> frame in KWin", &WindowFigures::singleMove);
    row("  hot key -> perform() returned", &WindowFigures::singleReturned);
    row("  hot key -> report", &WindowFigures::singleReport);
    row("second of two presses 50 ms apart:", nullptr);
    row("  hot key -> frame in KWin", &WindowFigures::pairMove);
    row("  hot key -> perform() returned", &WindowFigures::pairReturned);
    row("  hot key -> report", &WindowFigures::pairReport);
    row("third of three presses 60 ms apart:", nullptr);
    row("  hot key -> frame in KWin", &WindowFigures::burstMove);
    row("  hot key -> perform() returned", &WindowFigures::burstReturned);
    row("  hot key -> report", &WindowFigures::burstReport);
    int status = 0;
    for (const auto& r : results) {
        if (!r.ok) {
            std::printf("%s: did not run to the end; its figures are incomplete\n", r.label.c_str());
            status = 1;
        }
    }
    return status;
}
