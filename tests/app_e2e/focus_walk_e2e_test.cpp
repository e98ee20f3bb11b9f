// Every window walks with Tab and Shift+Tab: the real program on its own X server, keys through
// XTest, the walk read from its focus trace (see ui/focus_trace.h). Each window, pane and sheet
// survives a round of Tab and the way back with Shift+Tab; the Tabs come round to where they
// started, never stopping on a holder of controls (a page, a scroll area), Shift+Tab goes back
// over the same stops in the opposite order. The update window and the tour go through their
// controls in reading order, stop by stop; the settings window reads its rail first and ends at
// the link at the foot of its page. The settings window walks so after the taskbar switch has
// turned it into a tool window and back, under every window manager. That every control is on
// the walk, in reading order, is checked offscreen, where the widget tree can be read
// (support/tab_walk.h). No stop of a walk is out of view or under a scroll fade. Beside the
// walks: sheets opened from the keyboard, Page Down and Page Up in a pane, Escape at each stage of
// the update window, and the application picker opened from the keyboard at each scale.

#include "panefit_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

namespace panefit::e2e {
namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t tabKeysym = 0xff09;
constexpr std::uint32_t shiftKeysym = 0xffe1;
constexpr std::uint32_t returnKeysym = 0xff0d;
constexpr std::uint32_t spaceKeysym = 0x20;
constexpr std::uint32_t escapeKeysym = 0xff1b;
constexpr std::uint32_t upKeysym = 0xff52, downKeysym = 0xff54, leftKeysym = 0xff51;
constexpr std::uint32_t pageUpKeysym = 0xff55, pageDownKeysym = 0xff56, endKeysym = 0xff57;
constexpr std::uint32_t controlKeysym = 0xffe3, altKeysym = 0xffe9, superKeysym = 0xffeb;
constexpr const char* traceTag = "panefit.focus: ";

struct Walk {
    std::string name = {};
    std::vector<std::string> arguments = {};
    // Tabs each way: at least twice the number of stops, so the walk shows that it comes round.
    int tabs = 12;
    // The tour has been seen (else a first start opens it).
    bool toured = true;
    // The saved layouts, as layouts.json holds them.
    std::string layouts = "[]";
    // A control the walk first tabs to and presses Return on (a sheet it opens), or none.
    std::string openWith = {};
    // The stops in reading order, for the windows whose walk is checked stop by stop; "-" is no
    // control at all.
    std::vector<std::string> order = {};
    // For the windows whose walk is checked by its ends: the stops that open a round, and the
    // one that closes it.
    std::vector<std::string> opens = {};
    std::string closes = {};
};

void PrintTo(const Walk& walk, std::ostream* out) { *out << walk.name; }

// The notes of the update window's preview: two sections, no links.
constexpr const char* notesPage = "<html><body><h2>What's New</h2><ul><li>Windows snap <b>faster</b></li>"
                                  "<li>A second item</li></ul><h2>Fixes</h2><ul><li>One fix</li></ul></body></html>";

// One layout of two panes side by side on the left monitor.
constexpr const char* deskLayout = R"([{
  "id": "2B6F0C59-5E0A-4D47-9C1F-6C1F3F0C0A01", "name": "Desk", "created": "2026-01-01T00:00:00Z",
  "displays": [{"name": "Left", "width": 1920, "height": 1200}],
  "panes": [
    {"id": "2B6F0C59-5E0A-4D47-9C1F-6C1F3F0C0A02", "display": 0, "rect": {"x": 0, "y": 0, "w": 0.5, "h": 1},
     "app": {"bundleID": "org.example.Alpha", "name": "Alpha"}, "launch": false},
    {"id": "2B6F0C59-5E0A-4D47-9C1F-6C1F3F0C0A03", "display": 0, "rect": {"x": 0.5, "y": 0, "w": 0.5, "h": 1},
     "app": {"bundleID": "org.example.Beta", "name": "Beta"}, "launch": false}]
}])";

std::vector<std::string> update(const std::string& stage, std::vector<std::string> more = {})
{
    std::vector<std::string> arguments{"--preview-update-window", stage, "--preview-notes", "NOTES"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

std::vector<Walk> walks()
{
    const std::vector<std::string> found{"notesLink", "updateSheet.later", "updateSheet.install"};
    std::vector<Walk> all{
        {.name = "update_found", .arguments = update("found"), .order = found},
        {.name = "update_found_rtl", .arguments = update("found", {"-reverse"}), .order = found},
        {.name = "update_found_without_notes", .arguments = {"--preview-update-window", "found"}, .order = found},
        {.name = "update_checking", .arguments = update("checking"), .tabs = 4, .order = {"updateSheet.cancel"}},
        {.name = "update_downloading", .arguments = update("downloading"), .tabs = 4, .order = {"updateSheet.cancel"}},
        {.name = "update_installing", .arguments = update("installing"), .tabs = 4, .order = {"-"}},
        {.name = "update_failed", .arguments = update("failed"), .order = {"updateSheet.close", "updateSheet.tryAgain"}},
        {.name = "update_uptodate", .arguments = update("uptodate"), .tabs = 4, .order = {"updateSheet.ok"}},
        {.name = "steal_prompt", .arguments = {"--preview-steal"}},
        {.name = "page_guide", .arguments = {"--open-settings"}, .openWith = "settings.folio.help"},
        {.name = "layout_editor", .arguments = {"--open-settings", "--pane", "layouts", "--layout", "Desk"}, .tabs = 90, .layouts = deskLayout},
    };
    // The rail, read first, then the page top to bottom down to the link at its foot.
    const std::vector<std::string> rail{"settings.rail.general", "settings.rail.shortcuts", "settings.rail.layouts",
                                        "settings.rail.tremorLog", "settings.rail.about"};
    for (const char* pane : {"general", "shortcuts", "layouts", "tremorLog", "about"})
        all.push_back({.name = std::string("settings_") + pane,
                       .arguments = {"--open-settings", "--pane", pane},
                       .tabs = 90,
                       .opens = rail,
                       .closes = "settings.folio.help"});
    // The page, then the footer from Back to the primary button with the step dots between.
    const std::vector<std::string> dots{"tour.dot.0", "tour.dot.1", "tour.dot.2", "tour.dot.3"};
    const auto footer = [&](std::vector<std::string> before, bool back, bool done) {
        if (back)
            before.push_back("tour.back");
        before.insert(before.end(), dots.begin(), dots.end());
        if (done)
            before.push_back("tour.done");
        before.push_back("tour.primary");
        return before;
    };
    const std::vector<std::vector<std::string>> tour{footer({}, false, false), footer({}, true, false),
                                                     footer({"tour.shortcuts.text"}, true, false), footer({}, true, true)};
    for (std::size_t page = 0; page < tour.size(); ++page)
        all.push_back({.name = "tour_page_" + std::to_string(page),
                       .arguments = {"--tour-page", std::to_string(page)},
                       .tabs = 24,
                       .toured = false,
                       .order = tour[page]});
    return all;
}

// The smallest period of `walk`: the stops of one round, when the walk went round at least twice.
std::optional<std::vector<std::string>> round(const std::vector<std::string>& walk)
{
    for (std::size_t period = 1; 2 * period <= walk.size(); ++period) {
        bool repeats = true;
        for (std::size_t i = 0; i + period < walk.size() && repeats; ++i)
            repeats = walk[i] == walk[i + period];
        if (repeats)
            return std::vector<std::string>(walk.begin(), walk.begin() + static_cast<std::ptrdiff_t>(period));
    }
    return std::nullopt;
}

// `order` turned round to begin at `first`; unchanged when `first` is not in it.
std::vector<std::string> startingAt(std::vector<std::string> order, const std::string& first)
{
    if (const auto at = std::find(order.begin(), order.end(), first); at != order.end())
        std::rotate(order.begin(), at, order.end());
    return order;
}

std::string joined(const std::vector<std::string>& stops)
{
    std::string text;
    for (const std::string& stop : stops)
        text += (text.empty() ? "" : ", ") + stop;
    return "[" + text + "]";
}

// Widgets that hold controls and draw no focus of their own: never a stop.
const std::set<std::string> holders{"QWidget", "QFrame", "QScrollArea", "QAbstractScrollArea", "UpdateSheet"};

// Panefit on its own X server with its focus trace on; keys pressed through XTest.
class FocusWalkSession : public PanefitSessionTest {
protected:
    // One line of the focus trace: the key, the window, the focused control's class, whether it
    // shows ("clear", "covered" or "-") and its name.
    struct Stop {
        std::string key, window, klass, view, name;
    };
    // Starts Panefit with `arguments` and waits until a window of its is active. `toured`: the
    // tour has been seen; `layouts`: the saved layouts, as layouts.json holds them; `more`: more
    // of the environment.
    void start(std::vector<std::string> arguments, bool toured = true, const std::string& layouts = "[]",
               const std::map<std::string, std::string>& more = {})
    {
        std::filesystem::create_directories(dataFolder);
        if (toured)
            std::ofstream(dataFolder / "settings.json") << R"({"onboardingCompleted": true})";
        std::ofstream(dataFolder / "layouts.json") << layouts;
        const auto notes = home.path() / "notes.html";
        std::ofstream(notes) << notesPage;
        std::replace(arguments.begin(), arguments.end(), std::string("NOTES"), notes.string());
        auto env = environment();
        env["QT_LOGGING_RULES"] = "panefit.focus.debug=true";
        env.insert(more.begin(), more.end());
        m_pid = panefit->start(arguments, env);
        ASSERT_GT(m_pid, 0);
        ASSERT_TRUE(probe->waitUntil(
            [&] {
                const auto windows = probe->windowsOfClass("Panefit");
                const auto active = probe->activeWindow();
                return active && std::find(windows.begin(), windows.end(), *active) != windows.end();
            },
            20s))
            << panefit->output(m_pid);
    }
    // What the trace has said so far, line by line: whole lines only, as the program may be in
    // the middle of writing the last.
    std::vector<Stop> traced() const
    {
        std::vector<Stop> stops;
        std::string output = panefit->output(m_pid);
        output.erase(output.find_last_of('\n') == std::string::npos ? 0 : output.find_last_of('\n') + 1);
        std::istringstream lines(output);
        for (std::string line; std::getline(lines, line);) {
            if (!line.starts_with(traceTag))
                continue;
            // "tab <window class> <control class> <view> <control>": the name may hold blanks.
            std::istringstream words(line.substr(std::string(traceTag).size()));
            Stop stop;
            words >> stop.key >> stop.window >> stop.klass >> stop.view;
            std::getline(words >> std::ws, stop.name);
            stops.push_back(stop);
        }
        return stops;
    }
    // Presses `keysyms` together (down in order, up the other way round) and waits until the
    // program has handled them: the trace's line for the key `word`, or nothing when the program
    // ended or never answered.
    std::optional<Stop> keys(const std::vector<std::uint32_t>& keysyms, const std::string& word)
    {
        const std::size_t before = traced().size();
        for (const std::uint32_t keysym : keysyms)
            probe->key(keysym, true);
        for (auto keysym = keysyms.rbegin(); keysym != keysyms.rend(); ++keysym)
            probe->key(*keysym, false);
        std::optional<Stop> stop;
        probe->waitUntil(
            [&] {
                const std::vector<Stop> stops = traced();
                for (std::size_t i = before; i < stops.size() && !stop; ++i)
                    if (stops[i].key == word)
                        stop = stops[i];
                return stop || !panefit->running(m_pid);
            },
            5s);
        return stop;
    }
    // Presses Tab (with Shift, `back`); the stop, as keys() gives it.
    std::optional<Stop> tab(bool back)
    {
        return back ? keys({shiftKeysym, tabKeysym}, "backtab") : keys({tabKeysym}, "tab");
    }
    // Tabs until the focus is on the control named `name`, at most `most` times.
    void tabTo(const std::string& name, int most = 60)
    {
        for (int i = 0; i < most; ++i) {
            const auto stop = tab(false);
            ASSERT_TRUE(stop) << ended();
            if (stop->name == name)
                return;
        }
        FAIL() << name << " is not on the walk";
    }
    void press(std::uint32_t keysym)
    {
        probe->key(keysym, true);
        probe->key(keysym, false);
    }
    // `tabs` Tabs, then as many Shift+Tabs: the stops of each, in the order reached. Shift+Tab
    // retraces the Tabs, and the Tabs come round.
    void walkRound(int tabs, std::vector<std::string>& forth, std::vector<std::string>& back)
    {
        for (int i = 0; i < tabs; ++i) {
            const auto stop = tab(false);
            ASSERT_TRUE(stop) << "Tab " << i + 1 << ": " << ended() << " after " << joined(forth);
            EXPECT_FALSE(holders.contains(stop->klass)) << stop->name << ", a " << stop->klass << ", takes the focus";
            EXPECT_NE(stop->view, "covered") << stop->name << " is out of view or under a fade";
            forth.push_back(stop->name);
        }
        for (int i = 0; i < tabs; ++i) {
            const auto stop = tab(true);
            ASSERT_TRUE(stop) << "Shift+Tab " << i + 1 << ": " << ended() << " after " << joined(back);
            EXPECT_NE(stop->view, "covered") << stop->name << " is out of view or under a fade, going back";
            back.push_back(stop->name);
        }
        EXPECT_TRUE(panefit->running(m_pid)) << ended();
        ASSERT_TRUE(round(forth)) << "Tab never comes round: " << joined(forth);
        // Shift+Tab retraces the Tabs: the first goes back to the stop before the last Tab.
        std::vector<std::string> expectedBack(forth.rbegin() + 1, forth.rend());
        EXPECT_EQ(std::vector<std::string>(back.begin(), back.end() - 1), expectedBack) << "Tab: " << joined(forth);
    }
    std::string ended() { return "the program ended (" + std::to_string(panefit->waitForExit(m_pid, 1s).value_or(0)) + ")"; }

    pid_t m_pid = 0;
};

class FocusWalk : public FocusWalkSession, public ::testing::WithParamInterface<Walk> {};

TEST_P(FocusWalk, GoesRoundWithTabAndBackWithShiftTab)
{
    const Walk& walk = GetParam();
    ASSERT_NO_FATAL_FAILURE(start(walk.arguments, walk.toured, walk.layouts));
    if (!walk.openWith.empty()) {
        ASSERT_NO_FATAL_FAILURE(tabTo(walk.openWith));
        ASSERT_TRUE(keys({returnKeysym}, "return")) << ended();
    }

    std::vector<std::string> forth, back;
    ASSERT_NO_FATAL_FAILURE(walkRound(walk.tabs, forth, back));
    const auto stops = round(forth);
    if (!walk.order.empty()) {
        EXPECT_EQ(*stops, startingAt(walk.order, stops->front()));
    }
    if (!walk.opens.empty()) {
        const std::vector<std::string> round = startingAt(*stops, walk.opens.front());
        EXPECT_EQ(std::vector<std::string>(round.begin(), round.begin() + std::min(round.size(), walk.opens.size())), walk.opens)
            << "Tab: " << joined(round);
        EXPECT_EQ(round.back(), walk.closes) << "Tab: " << joined(round);
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, FocusWalk, ::testing::ValuesIn(walks()),
                         [](const ::testing::TestParamInfo<Walk>& info) { return info.param.name; });

// The taskbar switch turns the settings window into a tool window that skips the taskbar and
// back, under each window manager: through both changes the switch keeps the focus, and Tab and
// Shift+Tab go on walking the whole window.
class TaskbarSwitchWalk : public FocusWalkSession, public ::testing::WithParamInterface<std::string> {
protected:
    std::string windowManager() const override { return GetParam(); }
    // Panefit's one window is managed, carries the skip-taskbar state exactly when `skips`, and
    // has the keyboard: what a person sees before the next key.
    bool settled(bool skips)
    {
        const auto windows = probe->windowsOfClass("Panefit");
        if (windows.size() != 1)
            return false;
        const std::vector<std::string> states = probe->states(windows.front());
        if ((std::find(states.begin(), states.end(), "_NET_WM_STATE_SKIP_TASKBAR") != states.end()) != skips)
            return false;
        return probe->inputFocus() == windows.front() && probe->activeWindow() == windows.front();
    }
};

TEST_P(TaskbarSwitchWalk, TabAndShiftTabWalkTheWindowAfterEachChange)
{
    constexpr const char* taskbarSwitch = "general.showInDock";
    ASSERT_NO_FATAL_FAILURE(start({"--open-settings"}));
    ASSERT_NO_FATAL_FAILURE(tabTo(taskbarSwitch));
    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "turned on again" : "turned off");
        press(spaceKeysym);
        ASSERT_TRUE(probe->waitUntil([&] { return settled(!shown); }, 10s)) << ended();
        // The main menu goes with the taskbar and comes back with it, and the page takes its room:
        // with no menu the dark rail reaches the window's top edge. (Drawn, the rail and the page
        // differ.)
        const xcb_window_t window = probe->windowsOfClass("Panefit").front();
        EXPECT_TRUE(probe->waitUntil(
            [&] {
                const auto top = probe->pixel(window, 5, 5), rail = probe->pixel(window, 5, 300);
                return top && rail && *rail != probe->pixel(window, 500, 300) && (*top == *rail) == !shown;
            },
            5s))
            << (shown ? "no main menu" : "the main menu's room is left empty");
        // The switch kept the focus: Tab goes on from it, and Shift+Tab comes back to it.
        const auto next = tab(false);
        ASSERT_TRUE(next) << "Tab does nothing";
        EXPECT_NE(next->name, taskbarSwitch);
        const auto back = tab(true);
        ASSERT_TRUE(back) << "Shift+Tab does nothing";
        ASSERT_EQ(back->name, taskbarSwitch);

        std::vector<std::string> forth, backs;
        ASSERT_NO_FATAL_FAILURE(walkRound(60, forth, backs));
        const std::vector<std::string> stops = startingAt(*round(forth), "settings.rail.general");
        EXPECT_EQ(stops.front(), "settings.rail.general") << joined(stops);
        EXPECT_EQ(stops.back(), "settings.folio.help") << joined(stops);
        EXPECT_NE(std::find(stops.begin(), stops.end(), taskbarSwitch), stops.end()) << joined(stops);
    }
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, TaskbarSwitchWalk, ::testing::ValuesIn(XSession::windowManagers()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// A sheet opened from the keyboard has the focus, and its ring, on a control at once: the page
// guide on its first, the steal prompt on Move It, which Return presses. Keys that move nothing
// leave it there.
TEST_F(FocusWalkSession, SheetsOpenedFromTheKeyboardHaveTheFocusOnAControl)
{
    ASSERT_NO_FATAL_FAILURE(start({"--open-settings"}));
    ASSERT_NO_FATAL_FAILURE(tabTo("settings.folio.help"));
    const auto opened = keys({returnKeysym}, "return");
    ASSERT_TRUE(opened) << ended();
    EXPECT_EQ(opened->name, "guide.link.shortcuts");
    EXPECT_EQ(opened->view, "clear");
    for (const auto& [keysym, word] : std::vector<std::pair<std::uint32_t, std::string>>{
             {downKeysym, "down"}, {upKeysym, "up"}, {endKeysym, "end"}}) {
        const auto stop = keys({keysym}, word);
        ASSERT_TRUE(stop) << word << ": " << ended();
        EXPECT_TRUE(stop->name.starts_with("guide.") && stop->view == "clear") << word << ": " << stop->name;
    }
    ASSERT_TRUE(keys({escapeKeysym}, "escape")) << ended();

    // Recording a combination another placement holds (Left Half's) for Right Half.
    ASSERT_NO_FATAL_FAILURE(tabTo("settings.rail.shortcuts"));
    press(spaceKeysym);
    ASSERT_NO_FATAL_FAILURE(tabTo("shortcuts.recorder.rightHalf"));
    ASSERT_TRUE(keys({returnKeysym}, "return")) << ended();
    const auto asked = keys({controlKeysym, altKeysym, superKeysym, leftKeysym, endKeysym}, "end");
    ASSERT_TRUE(asked) << ended();
    EXPECT_EQ(asked->name, "steal.move");
    EXPECT_EQ(asked->view, "clear");
}

// Page Down and Page Up in a pane leave the focused control clear of the fades at the scroll's
// ends, where the page stops short rather than leave it under one.
TEST_F(FocusWalkSession, PageDownAndUpLeaveTheFocusedControlClearOfTheFades)
{
    ASSERT_NO_FATAL_FAILURE(start({"--open-settings", "--pane", "about"}));
    ASSERT_NO_FATAL_FAILURE(tabTo("about.product"));
    for (const auto& [keysym, word] : std::vector<std::pair<std::uint32_t, std::string>>{
             {pageDownKeysym, "pagedown"}, {pageDownKeysym, "pagedown"}, {pageUpKeysym, "pageup"}}) {
        const auto stop = keys({keysym}, word);
        ASSERT_TRUE(stop) << word << ": " << ended();
        EXPECT_EQ(stop->name, "about.product") << word;
        EXPECT_EQ(stop->view, "clear") << word;
    }
}

// Escape answers the update window at every stage as its close button does: it goes, from
// wherever the focus is, except while installing, when nothing closes it.
struct EscapeCase {
    const char* stage;
    bool closes;
};

void PrintTo(const EscapeCase& c, std::ostream* out) { *out << c.stage; }

class UpdateWindowEscape : public FocusWalkSession, public ::testing::WithParamInterface<EscapeCase> {};

TEST_P(UpdateWindowEscape, ClosesTheWindow)
{
    ASSERT_NO_FATAL_FAILURE(start(update(GetParam().stage)));
    if (GetParam().closes) {
        press(escapeKeysym);
        EXPECT_TRUE(probe->waitUntil([&] { return probe->windowsOfClass("Panefit").empty(); }, 10s));
    } else {
        ASSERT_TRUE(keys({escapeKeysym}, "escape")) << ended();
        EXPECT_EQ(probe->windowsOfClass("Panefit").size(), 1u);
    }
    EXPECT_TRUE(panefit->running(m_pid)) << ended();
}

INSTANTIATE_TEST_SUITE_P(Stages, UpdateWindowEscape,
                         ::testing::Values(EscapeCase{"checking", true}, EscapeCase{"found", true},
                                           EscapeCase{"downloading", true}, EscapeCase{"installing", false},
                                           EscapeCase{"uptodate", true}, EscapeCase{"failed", true}),
                         [](const ::testing::TestParamInfo<EscapeCase>& info) { return std::string(info.param.stage); });

// The application picker draws each application's icon in its list. An icon that letters its
// name in SVG text is sized from the program's default font; at every scale the picker opens and
// draws its rows without Qt warning about a font (PanefitProcesses fails the test on one).
class AppPickerAtScale : public FocusWalkSession, public ::testing::WithParamInterface<const char*> {};

TEST_P(AppPickerAtScale, OpensAndDrawsItsIcons)
{
    const auto applications = home.dataHome() / "applications";
    std::filesystem::create_directories(applications);
    const auto icon = home.path() / "lettered.svg";
    std::ofstream(icon) << R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64">)"
                           R"(<text x="8" y="52"><tspan style="font-size:59.79px">A</tspan></text></svg>)";
    // First in the list by name, so its row is drawn.
    std::ofstream(applications / "org.example.Lettered.desktop")
        << "[Desktop Entry]\nType=Application\nName=Aardvark Letters\nExec=true\nIcon=" << icon.string() << "\n";
    std::vector<std::string> arguments{"--open-settings", "--pane",        "layouts", "--layout",
                                       "Desk",            "--select-pane", "0",       "--open-app-picker"};
    ASSERT_NO_FATAL_FAILURE(start(arguments, true, deskLayout, {{"QT_SCALE_FACTOR", GetParam()}}));
    // The popup opens half a second after the picker shows, with its search field focused; a
    // Tab then moves the focus within the popup, which has drawn its rows by then.
    bool inPopup = false;
    for (int i = 0; i < 60 && !inPopup; ++i) {
        const auto stop = tab(false);
        ASSERT_TRUE(stop) << ended();
        inPopup = stop->window == "QFrame";
    }
    EXPECT_TRUE(inPopup) << "the picker's popup never took the keyboard";
}

INSTANTIATE_TEST_SUITE_P(Scales, AppPickerAtScale, ::testing::Values("1", "2", "4"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string("x") + info.param; });

} // namespace
} // namespace panefit::e2e
