// What a user feels on a KWin Wayland session, in one run on one private headless KWin: from a hot
// key (a fake-input press) to a verified move through Panefit's engine over the KWin backend,
// against the bare path a KWin script has: a `frameGeometry` assignment sent to a script as the
// answer to its call, until the script's report of the frameGeometryChanged that shows the window
// there (and, apart, until the frame has been still for 15 ms, as Panefit's agent waits). Both on a Wayland terminal (weston-terminal) and an Xwayland xterm, moving between the
// left half and the right two thirds of the first output (each move changes place and size).
//
//   kwin_latency_bench [moves]   (per window and path; at least 50, 200 by default)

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
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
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

Figures percentiles(std::vector<double> v)
{
    if (v.empty())
        return {};
    std::sort(v.begin(), v.end());
    auto at = [&](double q) { return v[std::min(v.size() - 1, static_cast<std::size_t>(std::ceil(q * v.size())) - 1)]; };
    return {at(0.50), at(0.90), v.size()};
}

// --- The bare path: a script that asks for a frame, assigns it and reports the change ---------

const char* const benchService = "org.panefit.LatencyBench";

// The script long-polls Next for the frame to assign (an empty answer ends it) and assigns it.
// Without `settleMs` it reports the frame with Moved at the first frameGeometryChanged that puts
// the window's origin there; with it, as Panefit's agent does: once the frame has been still for
// `settleMs` after a change (or `settleMs` × 10 without one). Then it asks for the next.
std::string bareScript(const std::string& windowId)
{
    return R"((function () {
    var SERVICE = ")" + std::string(benchService) + R"(", PATH = "/bench", IFACE = "org.panefit.LatencyBench";
    var ID = ")" + windowId + R"(";
    function find() {
        var list = workspace.clientList();
        for (var i = 0; i < list.length; ++i)
            if (String(list[i].internalId) === ID)
                return list[i];
        return null;
    }
    function report(w) {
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
    const int moves = argc > 1 ? std::max(50, std::atoi(argv[1])) : 200;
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
    WindowManager manager(WindowManager::Options{0, false, 60}, services, watcher, loop, loop, loop);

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

        // 1. Hot key to verified move through the engine.
        bool toLeft = false;
        std::optional<SteadyClock::time_point> done, reported;
        SteadyClock::time_point pressed{};
        // Moves the window; the report comes once it has kept still.
        auto place = [&](Placement p) {
            reported.reset();
            manager.perform(p, [&](const MoveOutcome& outcome, const std::optional<WindowManager::Refusal>&) {
                failed = failed || outcome.kind != MoveOutcome::Kind::moved;
                reported = SteadyClock::now();
            });
        };
        auto hotKey = desktop->hotKeys().registerHotKey(leftArrow, control | option | command, [&] {
            toLeft = !toLeft;
            pressed = SteadyClock::now();
            place(toLeft ? Placement::leftHalf : Placement::rightTwoThirds);
            done = SteadyClock::now();
        });
        if (!hotKey.isRegistered()) {
            std::fprintf(stderr, "kwin_latency_bench: the hot key was refused (%d)\n", static_cast<int>(hotKey.code));
            return 1;
        }
        std::vector<double> hotKeyMs, deliveryMs;
        for (int i = 0; i < moves + warmUp && !failed; ++i) {
            done.reset();
            const auto start = SteadyClock::now();
            if (std::string why = session.sendChordNow(chordModifiers, KEY_LEFT); !why.empty()) {
                std::fprintf(stderr, "kwin_latency_bench: %s\n", why.c_str());
                failed = true;
                break;
            }
            if (!loop.runUntil([&] { return done.has_value(); }, seconds(5.0))) {
                std::ifstream keysLog(session.dir() / "fake_input.log");
                std::string said((std::istreambuf_iterator<char>(keysLog)), std::istreambuf_iterator<char>());
                std::fprintf(stderr, "kwin_latency_bench: no move after a press (%s)%s%s\n", client.label.c_str(),
                             said.empty() ? "" : "; the fake-input client said: ", said.c_str());
                failed = true;
                break;
            }
            loop.runUntil([&] { return reported.has_value(); }, seconds(10.0));
            if (i >= warmUp) {
                hotKeyMs.push_back(ms(*done - start));
                deliveryMs.push_back(ms(pressed - start));
            }
            // The release and the agent's last events are in before the next press.
            loop.runUntil([] { return false; }, seconds(0.010));
        }
        desktop->hotKeys().unregisterHotKey(hotKey.id);

        // 2. The engine's move alone, without the key.
        std::vector<double> engineMs;
        for (int i = 0; i < moves + warmUp && !failed; ++i) {
            toLeft = !toLeft;
            const auto start = SteadyClock::now();
            place(toLeft ? Placement::leftHalf : Placement::rightTwoThirds);
            const auto moved = SteadyClock::now();
            loop.runUntil([&] { return reported.has_value(); }, seconds(10.0));
            if (i >= warmUp)
                engineMs.push_back(ms(moved - start));
            loop.runUntil([] { return false; }, seconds(0.010));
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
    auto row = [&](const char* what, Figures WindowFigures::*field) {
        std::printf("%-46s", what);
        for (const auto& r : results)
            std::printf(" %13.3f %14.3f", (r.*field).p50, (r.*field).p90);
        std::printf("\n");
    };
    row("Panefit: hot key -> verified move", &WindowFigures::hotKey);
    row("  of which the key reaching Panefit's action", &WindowFigures::delivery);
    row("Panefit: the engine's verified move alone", &WindowFigures::engine);
    row("bare: frameGeometry -> frameGeometryChanged", &WindowFigures::bare);
    row("bare, still for 15 ms (the agent's rule)", &WindowFigures::bareSettled);
    int status = 0;
    for (const auto& r : results) {
        if (!r.ok) {
            std::printf("%s: did not run to the end; its figures are incomplete\n", r.label.c_str());
            status = 1;
        }
    }
    return status;
}
