// The window engine over the KWin backend on a headless KWin Wayland session with two outputs:
// the placements of the X11 matrix on a Wayland terminal, a Wayland Qt application and an
// Xwayland xterm; presses that come before the window answered the one before; a window that
// closes, or that another program moves, while its placement is watched; a layout across both
// outputs; the agent reloaded after KWin dropped it; and a Panefit that stops answering for longer
// than the bus waits, which KWin must survive.
//
// Frames are checked with KWin itself (org.kde.KWin.getWindowInfo), not through the backend.

#include "kwin/kwin_session.h"
#include "kwin/test_bus.h"

#include "engine/ax_window.h"
#include "engine/geometry.h"
#include "engine/layout_engine.h"
#include "engine/placement.h"
#include "engine/screens.h"
#include "engine/window_manager.h"
#include "support/placement_report.h"
#include "engine/window_watcher.h"
#include "platform/kwin/agent_link.h"
#include "platform/kwin/kwin_desktop.h"
#include "platform/linux/poll_loop.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace panefit::kwintest {
namespace {

using namespace std::chrono_literals;

class KWinBackendTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto started = m_session.start();
        if (started.skipped())
            GTEST_SKIP() << started.reason;
        ASSERT_TRUE(started.up()) << started.reason;
        // The backend launches applications into this session, as Panefit would in its own.
        for (const std::string& line : m_session.environment()) {
            auto eq = line.find('=');
            if (eq != std::string::npos)
                ::setenv(line.substr(0, eq).c_str(), line.substr(eq + 1).c_str(), 1);
        }
        std::string error;
        m_desktop = kwin::KWinDesktop::open(m_loop, m_loop, {m_session.busAddress(), (m_session.dir() / "agent").string()},
                                            &error);
        ASSERT_TRUE(m_desktop) << error << "\n" << m_session.logTail();
        m_desktop->onDiagnostic = [this](const std::string& line) { m_diagnostics.push_back(line); };
        m_loop.watch(m_desktop->fileDescriptor(), [this] { m_desktop->processPendingEvents(); });
        m_services.emplace(m_desktop->services());
        m_watcher = std::make_unique<WindowWatcher>(m_services->trust, m_services->windows, m_services->workspace,
                                                    m_loop);
        m_manager = std::make_unique<WindowManager>(WindowManager::Options{0, false, 60}, *m_services, *m_watcher,
                                                    m_loop, m_loop);
    }
    void TearDown() override
    {
        m_manager.reset();
        m_watcher.reset();
        if (m_desktop)
            m_loop.unwatch(m_desktop->fileDescriptor());
        m_desktop.reset();
    }

    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s)
    {
        return m_loop.runUntil(done, limit);
    }

    // Starts a client and returns KWin's id of its window, once the backend knows it too.
    std::string start(const std::vector<std::string>& argv, KWinSession::ClientKind kind, const std::string& klass)
    {
        pid_t pid = m_session.spawn(argv, kind);
        EXPECT_GT(pid, 0);
        auto uuid = m_session.waitForWindow(klass, 30s);
        EXPECT_TRUE(uuid) << "no window of class " << klass << "\n" << m_session.logTail();
        if (!uuid)
            return {};
        EXPECT_TRUE(runUntil([&] { return m_desktop->elementOf(*uuid).has_value(); }))
            << "the agent did not report " << *uuid;
        return *uuid;
    }

    Element element(const std::string& uuid) { return m_desktop->elementOf(uuid).value_or(Element{}); }

    // The frame KWin has, in the engine's space (the first output's top-left corner is the origin;
    // here it is KWin's origin too).
    Rect kwinFrame(const std::string& uuid)
    {
        auto info = m_session.windowInfo(uuid);
        if (!info)
            return Rect::null();
        return Rect(info->x, info->y, info->width, info->height);
    }

    std::vector<ScreenInfo> screens() { return screens::all(m_desktop->displays()); }

    void focus(const std::string& uuid)
    {
        ASSERT_EQ(m_desktop->windows().setFocused(element(uuid), true), ax::success);
        ASSERT_TRUE(runUntil([&] {
            auto app = m_desktop->workspace().frontmostApplication();
            auto pid = m_desktop->windows().pid(element(uuid));
            return app && pid && app->pid == *pid;
        })) << "the window did not get the focus";
    }

    // Performs the placement and runs the loop until it is reported: once the moved window has
    // kept still, which may take a couple of seconds.
    MoveOutcome perform(Placement p)
    {
        auto report = testing::reportOf(*m_manager, p);
        runUntil([&] { return report->outcome.has_value(); }, std::chrono::seconds(15));
        EXPECT_TRUE(report->outcome) << p << " was not reported";
        // A turn of the loop after the report, as between two hot keys: what the report read
        // counts as current only within its own turn.
        m_loop.runOnce(Duration::zero());
        return report->outcome.value_or(MoveOutcome::noWindow());
    }

    // Whether the window is at `target`: a terminal with its origin there, short of it by less
    // than a character cell (Wayland gives no size steps to read: a cell is at most 30 pixels
    // here); any other window exactly.
    static bool placed(const Rect& got, const Rect& target, bool terminal)
    {
        if (!terminal)
            return got == target;
        return got.origin() == target.origin() && got.width <= target.width && got.width > target.width - 30 &&
               got.height <= target.height && got.height > target.height - 30;
    }

    // Runs the loop until KWin has the window at `target` and its writes are answered, and the
    // engine has looked at the answer: a window it writes to again (a terminal asked once more
    // for the target's corner) is waited for again.
    bool answered(const std::string& uuid, const Rect& target, bool terminal)
    {
        auto done = [&] {
            return !m_desktop->windows().writesPending(element(uuid)) && placed(kwinFrame(uuid), target, terminal);
        };
        for (int look = 0; look < 10; ++look) {
            if (!runUntil(done, 5s))
                return false;
            // The answer reaches the engine on the turn after it arrived.
            m_loop.runOnce(Duration::zero());
            if (done())
                return true;
        }
        return false;
    }

    // `unit` of the output that holds the window now.
    Rect targetOn(const std::string& uuid, const UnitRect& unit)
    {
        auto holder = screens::screenContaining(screens(), kwinFrame(uuid));
        return holder ? geometry::frameFor(unit, holder->visibleFrame, 0) : Rect::null();
    }

    // Another program moves the window: a script of the session's own gives it `frame`. The frame
    // KWin gave it; nothing when the script did not answer.
    std::optional<Rect> moveByScript(const std::string& uuid, const Rect& frame)
    {
        auto number = [](double v) { return std::to_string(static_cast<int>(v)); };
        auto moved = m_session.runScript(
            "var w = workspace.clientList().filter(function (c) { return c.internalId.toString() === \"" + uuid +
            "\"; })[0];\nw.frameGeometry = {x: " + number(frame.x) + ", y: " + number(frame.y) +
            ", width: " + number(frame.width) + ", height: " + number(frame.height) +
            "};\nreturn [w.x, w.y, w.width, w.height];");
        if (!moved || !moved->is_array() || moved->size() != 4u)
            return std::nullopt;
        return Rect((*moved)[0].get<double>(), (*moved)[1].get<double>(), (*moved)[2].get<double>(),
                    (*moved)[3].get<double>());
    }

    static void expectPlaced(const Rect& got, const Rect& target, bool terminal, const std::string& what)
    {
        EXPECT_TRUE(placed(got, target, terminal)) << what << ": " << got << " for " << target;
    }

    KWinSession m_session;
    os::PollLoop m_loop;
    std::unique_ptr<kwin::KWinDesktop> m_desktop;
    std::optional<PlatformServices> m_services;
    std::unique_ptr<WindowWatcher> m_watcher;
    std::unique_ptr<WindowManager> m_manager;
    std::vector<std::string> m_diagnostics;
};

TEST_F(KWinBackendTest, TwoOutputsAreTwoDisplaysWithTheFirstPrimary)
{
    auto all = screens();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].frame, Rect(0, 0, 1280, 800));
    EXPECT_EQ(all[1].frame, Rect(1280, 0, 1280, 800));
    EXPECT_EQ(all[0].name, "Virtual-0");
    EXPECT_EQ(all[1].name, "Virtual-1");
    EXPECT_TRUE(m_desktop->trust().isTrusted());
}

struct ClientKind {
    const char* name;
    std::vector<std::string> argv;
    KWinSession::ClientKind kind;
    const char* klass; // KWin's resource class, compared without case
    bool terminal;
};

const ClientKind clientKinds[] = {
    {"WaylandTerminal", {"weston-terminal"}, KWinSession::ClientKind::wayland, "org.freedesktop.weston.wayland-terminal",
     true},
    {"WaylandQt", {"featherpad"}, KWinSession::ClientKind::wayland, "featherpad", false},
    {"XwaylandXterm", {"xterm", "-class", "PanefitXterm"}, KWinSession::ClientKind::x11, "PanefitXterm", true},
};

class KWinPlacements : public KWinBackendTest, public ::testing::WithParamInterface<ClientKind> {};

const Placement unitPlacements[] = {
    Placement::leftHalf,       Placement::rightHalf,      Placement::topHalf,          Placement::bottomHalf,
    Placement::topLeftSixth,   Placement::topCenterSixth, Placement::bottomRightSixth, Placement::rightTwoThirds,
    Placement::maximize,       Placement::almostMaximize,
};

TEST_P(KWinPlacements, LandOnTheirTargetsOnBothOutputs)
{
    const ClientKind& kind = GetParam();
    std::string uuid = start(kind.argv, kind.kind, kind.klass);
    ASSERT_FALSE(uuid.empty());
    focus(uuid);
    m_watcher->start(); // records the first-seen frame
    const Element w = element(uuid);
    auto pid = m_desktop->windows().pid(w);
    ASSERT_TRUE(pid);
    auto seen = m_watcher->original(AXWindow(m_desktop->windows(), w, *pid));
    ASSERT_TRUE(seen);
    const Rect firstSeen = *seen;

    auto all = screens();
    ASSERT_EQ(all.size(), 2u);
    auto holder = screens::screenContaining(all, kwinFrame(uuid));
    ASSERT_TRUE(holder);
    const ScreenInfo order[] = {*holder, holder->name == all[0].name ? all[1] : all[0]};

    for (int d = 0; d < 2; ++d) {
        const std::string on = " on " + order[d].name;
        if (d == 1) {
            MoveOutcome moved = perform(Placement::nextDisplay);
            ASSERT_EQ(moved.kind, MoveOutcome::Kind::moved);
            EXPECT_EQ(kwinFrame(uuid), moved.record->to) << "next display";
        }
        const Rect visible = order[d].visibleFrame;
        for (Placement p : unitPlacements) {
            MoveOutcome outcome = perform(p);
            const std::string what = std::string(placement::rawValue(p)) + on;
            ASSERT_EQ(outcome.kind, MoveOutcome::Kind::moved) << what;
            EXPECT_EQ(outcome.record->to, kwinFrame(uuid)) << what << ": the outcome says where the window is";
            const Rect target = geometry::frameFor(*placement::unitRect(p), visible, 0);
            expectPlaced(kwinFrame(uuid), target, kind.terminal, what);
            // A window short of its target says why: an X11 terminal by its character cells.
            if (geometry::approximatelyEqual(outcome.record->to, target, 1)) {
                EXPECT_EQ(outcome.record->detail, "") << what;
            } else if (kind.kind == KWinSession::ClientKind::x11) {
                EXPECT_THAT(outcome.record->detail, ::testing::StartsWith("kept to its size steps of ")) << what;
            }
        }
        MoveOutcome centred = perform(Placement::center);
        ASSERT_EQ(centred.kind, MoveOutcome::Kind::moved);
        EXPECT_EQ(centred.record->to, kwinFrame(uuid));
        EXPECT_NEAR(kwinFrame(uuid).midX(), visible.midX(), 30) << on;

        MoveOutcome larger = perform(Placement::larger);
        ASSERT_EQ(larger.kind, MoveOutcome::Kind::moved);
        MoveOutcome back = perform(Placement::snapBack);
        ASSERT_EQ(back.kind, MoveOutcome::Kind::moved);
        EXPECT_EQ(kwinFrame(uuid), larger.record->from) << "snap back" << on;
    }

    MoveOutcome original = perform(Placement::original);
    ASSERT_EQ(original.kind, MoveOutcome::Kind::moved);
    EXPECT_EQ(original.record->to, kwinFrame(uuid));
    expectPlaced(kwinFrame(uuid), firstSeen, kind.terminal, "original");
    // Every move was confirmed by the compositor in time.
    EXPECT_EQ(m_diagnostics, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Clients, KWinPlacements, ::testing::ValuesIn(clientKinds),
                         [](const ::testing::TestParamInfo<ClientKind>& info) { return std::string(info.param.name); });

TEST_F(KWinBackendTest, AgentDroppedByKWinIsLoadedAgainAndTheMoveStillLands)
{
    std::string uuid = start({"xterm", "-class", "PanefitXterm"}, KWinSession::ClientKind::x11, "PanefitXterm");
    ASSERT_FALSE(uuid.empty());
    focus(uuid);
    const std::string name = m_desktop->link().scriptName();
    ASSERT_TRUE(m_session.isScriptLoaded(name));
    ASSERT_TRUE(m_session.unloadScript(name));

    MoveOutcome outcome = perform(Placement::leftHalf);
    ASSERT_EQ(outcome.kind, MoveOutcome::Kind::moved);
    expectPlaced(kwinFrame(uuid), geometry::frameFor({0, 0, 0.5, 1}, screens()[0].visibleFrame, 0), true, "left half");
    EXPECT_TRUE(m_session.isScriptLoaded(name));
    EXPECT_THAT(m_diagnostics, ::testing::Contains(::testing::HasSubstr("loading it again")));
}

TEST_F(KWinBackendTest, APanefitThatStopsAnsweringLeavesKWinWorkingAndResumes)
{
    std::string uuid = start({"xterm", "-class", "PanefitXterm"}, KWinSession::ClientKind::x11, "PanefitXterm");
    ASSERT_FALSE(uuid.empty());
    focus(uuid);
    // Nobody reads Panefit's bus connection for longer than the bus waits for the agent's poll;
    // KWin answers its own bus meanwhile.
    auto until = std::chrono::steady_clock::now() + 27s;
    while (std::chrono::steady_clock::now() < until) {
        ASSERT_TRUE(m_session.windowInfo(uuid).has_value()) << "KWin stopped answering";
        std::this_thread::sleep_for(1s);
    }
    // The agent's poll ended unanswered; the next placement still lands, at once.
    MoveOutcome outcome = perform(Placement::rightHalf);
    ASSERT_EQ(outcome.kind, MoveOutcome::Kind::moved);
    EXPECT_EQ(outcome.record->to, kwinFrame(uuid));
    expectPlaced(kwinFrame(uuid), geometry::frameFor({0.5, 0, 0.5, 1}, screens()[0].visibleFrame, 0), true, "right half");
}

// --- whom the backend believes ---

TEST_F(KWinBackendTest, OnlyKWinsAgentIsHeardAndAForgedEmptySnapshotChangesNothing)
{
    std::string uuid = start({"xterm", "-class", "PanefitXterm"}, KWinSession::ClientKind::x11, "PanefitXterm");
    ASSERT_FALSE(uuid.empty());
    focus(uuid);
    const char* panefit = nullptr;
    ASSERT_GE(sd_bus_get_unique_name(m_desktop->link().bus(), &panefit), 0);
    const std::string target = panefit;
    testing::Bus forger = testing::connectBus(m_session.busAddress());
    ASSERT_TRUE(forger);

    struct Call {
        const char* method;
        const char* argument;
    };
    const Call calls[] = {
        {"Events", R"([{"event":"snapshot","windows":[],"screens":[],"active":null,"desktop":1}])"},
        {"Poll", "0"},
    };
    for (const Call& call : calls) {
        std::optional<std::string> error; // the error's name; empty for an answer
        auto answered = [](sd_bus_message* m, void* userdata, sd_bus_error*) {
            const sd_bus_error* e = sd_bus_message_get_error(m);
            *static_cast<std::optional<std::string>*>(userdata) = e && e->name ? e->name : "";
            return 0;
        };
        ASSERT_GE(sd_bus_call_method_async(forger.get(), nullptr, target.c_str(), "/agent", "org.panefit.Agent1",
                                           call.method, answered, &error, "s", call.argument),
                  0);
        ASSERT_TRUE(runUntil([&] {
            while (sd_bus_process(forger.get(), nullptr) > 0) {
            }
            return error.has_value();
        }, 5s)) << call.method << ": no answer";
        EXPECT_EQ(*error, SD_BUS_ERROR_ACCESS_DENIED) << call.method;
    }
    EXPECT_THAT(m_diagnostics, ::testing::Contains(::testing::HasSubstr("refused the agent's Events from")));

    // The view is whole, and a hot key's placement still finds the focused window.
    EXPECT_EQ(screens().size(), 2u);
    EXPECT_TRUE(m_desktop->elementOf(uuid));
    MoveOutcome outcome = perform(Placement::rightHalf);
    ASSERT_EQ(outcome.kind, MoveOutcome::Kind::moved);
    EXPECT_EQ(outcome.record->to, kwinFrame(uuid));
}

// --- frames as KWin reports them ---

TEST_F(KWinBackendTest, AFrameAnotherScriptMovedIsWhereTheNextPlacementStarts)
{
    std::string uuid = start({"xterm", "-class", "PanefitXterm"}, KWinSession::ClientKind::x11, "PanefitXterm");
    ASSERT_FALSE(uuid.empty());
    focus(uuid);
    const auto all = screens();
    ASSERT_EQ(all.size(), 2u);
    MoveOutcome placed = perform(Placement::leftHalf);
    ASSERT_EQ(placed.kind, MoveOutcome::Kind::moved);
    for (int trial = 0; trial < 4; ++trial) {
        const std::string what = "trial " + std::to_string(trial);
        // Another program moves the window to the other output, and the next hot key comes at
        // once: before Panefit has had a turn to read the agent's report of the move.
        const ScreenInfo& other = all[trial % 2 == 0 ? 1 : 0];
        const Rect now = kwinFrame(uuid);
        auto moved = moveByScript(uuid, Rect(other.frame.x + 120, 100, now.width, now.height));
        ASSERT_TRUE(moved) << what << "\n" << m_session.logTail();
        const Rect elsewhere = *moved;
        ASSERT_EQ(kwinFrame(uuid), elsewhere) << what;

        MoveOutcome next = perform(Placement::leftHalf);
        ASSERT_EQ(next.kind, MoveOutcome::Kind::moved) << what;
        EXPECT_EQ(next.record->from, elsewhere) << what << ": the placement starts where KWin has the window";
        expectPlaced(kwinFrame(uuid), geometry::frameFor({0, 0, 0.5, 1}, other.visibleFrame, 0), true,
                     what + ": the left half of the output the window was moved to");
    }
}

TEST_F(KWinBackendTest, AClientThatGrowsAfterItsAnswerIsRecordedSettledAndKeptOnItsOutput)
{
    std::string uuid = start({PANEFIT_GROWING_WINDOW}, KWinSession::ClientKind::wayland, "panefit-growing");
    ASSERT_FALSE(uuid.empty());
    focus(uuid);
    // Asked for the bottom half (400 high), it answers at its minimum of 450, then grows to 462.
    MoveOutcome outcome = perform(Placement::bottomHalf);
    ASSERT_EQ(outcome.kind, MoveOutcome::Kind::moved);
    // Settled: it grew once and does no more.
    ASSERT_TRUE(KWinSession::waitUntil([&] { return kwinFrame(uuid).height == 462; }, 3s)) << kwinFrame(uuid);
    std::this_thread::sleep_for(300ms);
    const Rect now = kwinFrame(uuid);
    EXPECT_EQ(outcome.record->to, now) << "the record is the settled frame";
    EXPECT_EQ(outcome.record->detail, "kept its minimum height 462") << "and says what held it";
    const Rect output = screens()[0].visibleFrame;
    EXPECT_EQ(now, Rect(0, output.maxY() - 462, output.width, 462)) << "on the bottom edge of its output";
}

// A client that resizes itself after it answered (its minimum height depends on its width): a
// new width makes it raise its minimum height and grow, once or twice, some hundreds of
// milliseconds later. Placed at the bottom of an output it would hang off it, and the frame KWin
// has at the client's first answer is not the one it keeps.
struct Growing {
    const char* name;
    const char* steps; // --grow-after
    KWinSession::ClientKind kind;
};

class KWinSelfResizingClient : public KWinBackendTest, public ::testing::WithParamInterface<Growing> {
protected:
    // The height the client asks for last, over the one it was given.
    int finalGrowth() const
    {
        const std::string steps = GetParam().steps;
        return std::atoi(steps.substr(steps.rfind(':') + 1).c_str());
    }
    // Starts a fresh client (the minimum it raised for one width would hold the next) and
    // returns KWin's id of its window.
    std::string startClient(int number)
    {
        const std::string name = "panefit-growing-" + std::to_string(number);
        if (GetParam().kind == KWinSession::ClientKind::wayland)
            return start({PANEFIT_GROWING_WINDOW, "--grow-after", GetParam().steps, name}, GetParam().kind, name);
        return start({E2E_TEST_CLIENT, "--class", name, "--geometry", "500x300+100+100", "--grow-after", GetParam().steps},
                     GetParam().kind, name);
    }
};

TEST_P(KWinSelfResizingClient, BottomPlacementsReportTheSettledFrameOnTheirOutput)
{
    const auto all = screens();
    ASSERT_EQ(all.size(), 2u);
    int clients = 0;
    for (const ScreenInfo& on : all) {
        for (Placement p : {Placement::bottomHalf, Placement::bottomLeft, Placement::bottomRight}) {
            const std::string what = std::string(placement::rawValue(p)) + " on " + on.name;
            SCOPED_TRACE(what);
            std::string uuid = startClient(++clients);
            ASSERT_FALSE(uuid.empty());
            focus(uuid);
            // To the output asked for, at the same size: no new width, nothing to grow for.
            auto holder = screens::screenContaining(all, kwinFrame(uuid));
            ASSERT_TRUE(holder);
            if (holder->name != on.name) {
                ASSERT_EQ(perform(Placement::nextDisplay).kind, MoveOutcome::Kind::moved);
            }

            const Rect target = geometry::frameFor(*placement::unitRect(p), on.visibleFrame, 0);
            MoveOutcome outcome = perform(p);
            ASSERT_EQ(outcome.kind, MoveOutcome::Kind::moved) << outcome;
            // Done growing once KWin has the client's last request; the engine's last move may
            // still be on its way.
            KWinSession::waitUntil([&] { return kwinFrame(uuid).height >= target.height + finalGrowth(); }, 3s);
            KWinSession::waitUntil([&] { return geometry::approximatelyEqual(kwinFrame(uuid), outcome.record->to, 1); },
                                   1s);
            const Rect now = kwinFrame(uuid);
            EXPECT_TRUE(geometry::approximatelyEqual(outcome.record->to, now, 1))
                << "reported " << outcome.record->to << ", KWin has " << now;
            EXPECT_EQ(on.frame.insetBy(-1, -1).intersection(now), now) << now << " leaves " << on.name;
            if (geometry::approximatelyEqual(now, target, 1)) {
                EXPECT_EQ(outcome.record->detail, "");
            } else {
                EXPECT_EQ(outcome.record->detail, "kept its minimum height " + std::to_string(std::lround(now.height)))
                    << now << " for " << target;
            }
        }
    }
    EXPECT_EQ(m_diagnostics, std::vector<std::string>{});
}

const Growing growingClients[] = {
    {"XwaylandOnce", "200:60", KWinSession::ClientKind::x11},
    {"XwaylandTwice", "200:60,600:120", KWinSession::ClientKind::x11},
    {"WaylandOnce", "200:60", KWinSession::ClientKind::wayland},
    {"WaylandTwice", "200:60,600:120", KWinSession::ClientKind::wayland},
    // Still for most of a second after its answer, then it grows.
    {"XwaylandLate", "900:120", KWinSession::ClientKind::x11},
    {"WaylandLate", "900:120", KWinSession::ClientKind::wayland},
};

INSTANTIATE_TEST_SUITE_P(Clients, KWinSelfResizingClient, ::testing::ValuesIn(growingClients),
                         [](const ::testing::TestParamInfo<Growing>& info) { return std::string(info.param.name); });

TEST_F(KWinBackendTest, AWindowOfOneSizeIsMovedToTheHalfsCornerAndSaysWhyItKeptItsSize)
{
    // An Xwayland window of 700 × 500, too wide for the left half of 640 × 800.
    std::string uuid = start({E2E_TEST_CLIENT, "--class", "PanefitFixed", "--geometry", "700x500+300+150", "--min",
                              "700x500", "--max", "700x500"},
                             KWinSession::ClientKind::x11, "PanefitFixed");
    ASSERT_FALSE(uuid.empty());
    focus(uuid);
    MoveOutcome outcome = perform(Placement::leftHalf);
    ASSERT_EQ(outcome.kind, MoveOutcome::Kind::moved) << outcome;
    // The outcome's frame is the one KWin has, at the half's corner, and it says what held it.
    const Rect now = kwinFrame(uuid);
    EXPECT_EQ(now, Rect(0, 0, 700, 500));
    EXPECT_EQ(outcome.record->to, now);
    EXPECT_EQ(outcome.record->detail, "kept its fixed size 700\u00D7500");
    EXPECT_EQ(m_diagnostics, std::vector<std::string>{});
}

// --- the watch beside the loop: presses that do not wait, windows that close or are moved ---

class KWinPresses : public KWinBackendTest, public ::testing::WithParamInterface<ClientKind> {};

TEST_P(KWinPresses, ThreePresses60MsApartStepThroughTheCycleAndEndAtTheThird)
{
    // Each press is performed at once, whether the window has answered the one before or not:
    // the left half, two thirds, a third.
    const ClientKind& kind = GetParam();
    std::string uuid = start(kind.argv, kind.kind, kind.klass);
    ASSERT_FALSE(uuid.empty());
    focus(uuid);
    // From the right half, outside the left half's cycle.
    ASSERT_EQ(perform(Placement::rightHalf).kind, MoveOutcome::Kind::moved);
    const std::array<Rect, 3> cycle{targetOn(uuid, *placement::unitRect(Placement::leftHalf)),
                                    targetOn(uuid, *placement::unitRect(Placement::leftTwoThirds)),
                                    targetOn(uuid, *placement::unitRect(Placement::leftThird))};
    m_manager->options.cycling = true;
    std::vector<std::shared_ptr<testing::PlacementReport>> reports;
    const MonotonicTime first = m_loop.monotonicNow();
    for (int press = 0; press < 3; ++press) {
        const MonotonicTime at = first + press * std::chrono::milliseconds(60);
        m_loop.runUntil([&] { return m_loop.monotonicNow() >= at; }, 1s);
        reports.push_back(testing::reportOf(*m_manager, Placement::leftHalf));
    }
    ASSERT_TRUE(runUntil([&] { return reports.back()->outcome.has_value(); }, 15s));

    expectPlaced(kwinFrame(uuid), cycle[2], kind.terminal, "after the third press");
    EXPECT_EQ(reports.back()->outcome->record->to, kwinFrame(uuid));
    for (std::size_t k = 0; k < reports.size(); ++k) {
        const std::string what = "press " + std::to_string(k + 1);
        ASSERT_TRUE(reports[k]->outcome) << what;
        const MoveOutcome& outcome = *reports[k]->outcome;
        ASSERT_EQ(outcome.kind, MoveOutcome::Kind::moved) << what << ": " << outcome;
        EXPECT_EQ(reports[k]->reports, 1) << what;
        // Ended by the next press: where its move reached, unless the window had not answered.
        if (outcome.record->detail != unansweredDetail)
            expectPlaced(outcome.record->to, cycle[k], kind.terminal, what);
    }
    EXPECT_EQ(m_diagnostics, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Clients, KWinPresses, ::testing::ValuesIn(clientKinds),
                         [](const ::testing::TestParamInfo<ClientKind>& info) { return std::string(info.param.name); });

TEST_F(KWinBackendTest, AWindowClosedDuringItsWatchIsReportedClosedAndTheNextOneIsPlacedAtOnce)
{
    const std::vector<std::string> argv{"xterm", "-class", "PanefitClosing"};
    std::string uuid = start(argv, KWinSession::ClientKind::x11, "PanefitClosing");
    ASSERT_FALSE(uuid.empty());
    focus(uuid);
    const Element closing = element(uuid);
    const auto pid = m_desktop->windows().pid(closing);
    ASSERT_TRUE(pid);
    const Rect target = targetOn(uuid, {0, 0, 0.5, 1});
    auto report = testing::reportOf(*m_manager, Placement::leftHalf);
    ASSERT_TRUE(answered(uuid, target, true)) << kwinFrame(uuid);
    ASSERT_FALSE(report->outcome) << "watched until the window keeps still";
    const Rect reached = kwinFrame(uuid);

    m_session.stop(*pid);
    ASSERT_TRUE(runUntil([&] { return report->outcome.has_value(); }, 5s));
    ASSERT_EQ(report->outcome->kind, MoveOutcome::Kind::moved) << *report->outcome;
    EXPECT_EQ(report->outcome->record->to, reached);
    EXPECT_EQ(report->outcome->record->detail, closedDetail);
    EXPECT_FALSE(m_desktop->windows().writesPending(closing));
    EXPECT_FALSE(m_desktop->windows().pid(closing)) << "its element names nothing";

    // The program's next window has an element of its own, and its placement moves it at once,
    // long before the report that follows the watch.
    std::string next = start(argv, KWinSession::ClientKind::x11, "PanefitClosing");
    ASSERT_FALSE(next.empty());
    EXPECT_NE(element(next), closing);
    focus(next);
    const Rect nextTarget = targetOn(next, {0.5, 0, 0.5, 1});
    auto nextReport = testing::reportOf(*m_manager, Placement::rightHalf);
    ASSERT_TRUE(runUntil([&] { return placed(kwinFrame(next), nextTarget, true); }, 5s)) << kwinFrame(next);
    EXPECT_FALSE(nextReport->outcome);
    ASSERT_TRUE(runUntil([&] { return nextReport->outcome.has_value(); }, 10s));
    ASSERT_EQ(nextReport->outcome->kind, MoveOutcome::Kind::moved) << *nextReport->outcome;
    EXPECT_EQ(nextReport->outcome->record->to, kwinFrame(next));
    EXPECT_EQ(report->reports, 1);
    EXPECT_EQ(m_diagnostics, std::vector<std::string>{});
}

TEST_F(KWinBackendTest, AWindowAnotherProgramMovesDuringItsWatchIsLeftThereAndReportedMovedElsewhere)
{
    std::string uuid = start({"xterm", "-class", "PanefitXterm"}, KWinSession::ClientKind::x11, "PanefitXterm");
    ASSERT_FALSE(uuid.empty());
    focus(uuid);
    const auto all = screens();
    ASSERT_EQ(all.size(), 2u);
    struct Row {
        const char* name;
        // Where the other program puts the window: from the frame it had before the placement,
        // the one the placement reached, and the output that holds them.
        std::function<Rect(const Rect& before, const Rect& reached, const ScreenInfo& output)> elsewhere;
    };
    const Row rows[] = {
        {"put back where it was", [](const Rect& before, const Rect&, const ScreenInfo&) { return before; }},
        {"moved to the other output",
         [&](const Rect&, const Rect& reached, const ScreenInfo& output) {
             const ScreenInfo& other = all[output.name == all[0].name ? 1 : 0];
             return Rect(other.frame.x + 100, 120, reached.width, reached.height);
         }},
        {"moved partly off its output",
         [](const Rect&, const Rect& reached, const ScreenInfo& output) {
             return Rect(reached.x + 50, output.frame.maxY() - reached.height / 2, reached.width, reached.height);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Rect before = kwinFrame(uuid);
        const auto output = screens::screenContaining(all, before);
        ASSERT_TRUE(output);
        const Rect target = geometry::frameFor({0, 0, 0.5, 1}, output->visibleFrame, 0);
        auto report = testing::reportOf(*m_manager, Placement::leftHalf);
        ASSERT_TRUE(answered(uuid, target, true)) << kwinFrame(uuid);
        ASSERT_FALSE(report->outcome);
        const Rect reached = kwinFrame(uuid);

        const auto moved = moveByScript(uuid, row.elsewhere(before, reached, *output));
        ASSERT_TRUE(moved) << m_session.logTail();
        const auto movedAt = std::chrono::steady_clock::now();
        ASSERT_TRUE(runUntil([&] { return report->outcome.has_value(); }, 5s));
        EXPECT_LT(std::chrono::steady_clock::now() - movedAt, 1s) << "at the move's notice, not at the watch's end";
        ASSERT_EQ(report->outcome->kind, MoveOutcome::Kind::moved) << *report->outcome;
        EXPECT_EQ(report->outcome->record->to, reached);
        EXPECT_EQ(report->outcome->record->detail, movedElsewhereDetail(*moved));
        // Nothing more is written to it: it stays where the other program put it for as long as
        // the watch would have gone on.
        EXPECT_FALSE(runUntil([&] { return kwinFrame(uuid) != *moved; }, 2500ms)) << kwinFrame(uuid);
        EXPECT_FALSE(m_desktop->windows().writesPending(element(uuid)));
        EXPECT_EQ(report->reports, 1);
    }
    EXPECT_EQ(m_diagnostics, std::vector<std::string>{});
}

// --- agents that earlier runs left behind ---

// A run of the backend in a child process, as a Panefit that gets killed: it opens a desktop on
// the session and waits. Killed when it goes out of scope.
class BackendRun {
public:
    explicit BackendRun(const KWinSession& session) : m_pid(start(session)) {}
    ~BackendRun() { kill(); }
    BackendRun(const BackendRun&) = delete;
    BackendRun& operator=(const BackendRun&) = delete;
    pid_t pid() const { return m_pid; }
    void kill()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    static pid_t start(const KWinSession& session);
    pid_t m_pid;
};

pid_t BackendRun::start(const KWinSession& session)
{
    int ready[2];
    if (pipe(ready) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        ::close(ready[0]);
        os::PollLoop loop;
        auto desktop = kwin::KWinDesktop::open(loop, loop, {session.busAddress(), (session.dir() / "agent").string()});
        const char byte = desktop ? 1 : 0;
        if (::write(ready[1], &byte, 1) != 1 || !desktop)
            _exit(1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char byte = 0;
    const bool up = pid > 0 && ::read(ready[0], &byte, 1) == 1 && byte == 1;
    ::close(ready[0]);
    return up ? pid : -1;
}

TEST(KWinAgentLeftovers, AgentsOfKilledRunsAreUnloadedAtStartAndThoseOfLiveRunsStay)
{
    KWinSession session;
    PANEFIT_START_KWIN_OR_SKIP(session);
    const std::filesystem::path folder = session.dir() / "agent";
    auto scriptOf = [](pid_t pid) { return "panefit-agent-" + std::to_string(pid); };

    BackendRun killedRun(session);
    BackendRun liveRun(session);
    const pid_t killed = killedRun.pid();
    const pid_t live = liveRun.pid();
    ASSERT_GT(killed, 0);
    ASSERT_GT(live, 0);
    killedRun.kill();
    // A pid of a killed run that another program has since.
    const pid_t other = session.spawn({"sleep", "600"}, KWinSession::ClientKind::wayland);
    ASSERT_GT(other, 0);
    std::ofstream(folder / (scriptOf(other) + ".js")) << "print('an agent of old');\n";
    testing::Bus bus = testing::connectBus(session.busAddress());
    ASSERT_TRUE(bus);
    ASSERT_GE(sd_bus_call_method(bus.get(), "org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", "loadScript",
                                 nullptr, nullptr, "ss", (folder / (scriptOf(other) + ".js")).c_str(),
                                 scriptOf(other).c_str()),
              0);
    for (pid_t pid : {killed, live, other})
        ASSERT_TRUE(session.isScriptLoaded(scriptOf(pid))) << pid;

    os::PollLoop loop;
    std::string error;
    auto desktop = kwin::KWinDesktop::open(loop, loop, {session.busAddress(), folder.string()}, &error);
    ASSERT_TRUE(desktop) << error << "\n" << session.logTail(40);
    EXPECT_FALSE(session.isScriptLoaded(scriptOf(killed)));
    EXPECT_FALSE(session.isScriptLoaded(scriptOf(other)));
    EXPECT_FALSE(std::filesystem::exists(folder / (scriptOf(killed) + ".js")));
    EXPECT_TRUE(session.isScriptLoaded(scriptOf(live))) << "another Panefit that runs keeps its agent";
    EXPECT_TRUE(session.isScriptLoaded(desktop->link().scriptName()));
}

// --- a layout across both outputs ---

Pane pane(int display, UnitRect rect, const std::string& bundleID)
{
    Pane p = Pane::fresh(display, rect, Uuid::random);
    p.app = AppRef{bundleID, bundleID};
    p.launch = true;
    return p;
}

TEST_F(KWinBackendTest, ALayoutAcrossBothOutputsPlacesARunningAndALaunchedApplication)
{
    const auto applications = m_session.dataHome() / "applications";
    std::filesystem::create_directories(applications);
    std::ofstream(applications / "org.freedesktop.weston.wayland-terminal.desktop")
        << "[Desktop Entry]\nType=Application\nName=Wayland Terminal\nExec=weston-terminal\n";
    std::ofstream(applications / "org.example.XTerm.desktop")
        << "[Desktop Entry]\nType=Application\nName=Example XTerm\nExec=xterm -class PanefitLaunched\nStartupWMClass=PanefitLaunched\n";
    std::string terminal =
        start({"weston-terminal"}, KWinSession::ClientKind::wayland, "org.freedesktop.weston.wayland-terminal");
    ASSERT_FALSE(terminal.empty());

    LayoutEngine engine(*m_services, m_loop, m_loop, "en_US");
    WindowLayout layout;
    layout.id = Uuid::random();
    layout.name = "Desk";
    layout.displays = screens::signature(m_desktop->displays());
    layout.panes = {pane(0, {0, 0, 0.5, 1}, "org.freedesktop.weston.wayland-terminal"),
                    pane(1, {0.5, 0, 0.5, 1}, "org.example.XTerm")};
    std::optional<std::vector<PaneResult>> results;
    spawn(m_loop, engine.apply(layout, seconds(8), seconds(20)),
          [&](std::vector<PaneResult> r) { results = std::move(r); });
    ASSERT_TRUE(runUntil([&] { return results.has_value(); }, 40s));
    for (const auto& app : m_desktop->workspace().runningApplications("org.example.XTerm"))
        m_session.adopt(app.pid);
    ASSERT_EQ(results->size(), 2u);
    for (const auto& r : *results)
        EXPECT_EQ(r.status.kind, PaneStatus::Kind::placed) << r;

    auto all = screens();
    expectPlaced(kwinFrame(terminal), geometry::frameFor({0, 0, 0.5, 1}, all[0].visibleFrame, 0), true, "terminal");
    auto launched = m_session.waitForWindow("PanefitLaunched", 1s);
    ASSERT_TRUE(launched);
    expectPlaced(kwinFrame(*launched), geometry::frameFor({0.5, 0, 0.5, 1}, all[1].visibleFrame, 0), true, "xterm");
}

} // namespace
} // namespace panefit::kwintest
