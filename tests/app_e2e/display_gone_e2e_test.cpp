// A monitor switched off while a layout applied by link is still placing windows, on two real
// outputs of Xorg's dummy driver under real window managers. The panes of the monitor that went
// must end as an apply begun without it leaves them (their display is missing, so their windows
// stay where they were), no window may be left at the remaining monitor's edge, and the activity
// log, and the diagnostics line of each window given back, must name the frames the windows have,
// read back over a connection of our own.

#include "panefit_session.h"

#include <nlohmann/json.hpp>

#include <gmock/gmock.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace panefit::e2e {
namespace {

using namespace std::chrono_literals;

struct DisplayGoneCase {
    std::string windowManager;
    // From the link to `xrandr --off`; nothing: once the last pane's window is in place on the
    // output, while the apply raises the windows.
    std::optional<std::chrono::milliseconds> delay;

    std::string name() const
    {
        return windowManager + "_" + (delay ? std::to_string(delay->count()) + "msAfterTheLink" : "afterTheLastMove");
    }
};

void PrintTo(const DisplayGoneCase& c, std::ostream* os) { *os << c.name(); }

struct Client {
    std::string name; // its title, and its class after "Panefit"
    int display;      // the saved display of its pane
    double x, y, w, h; // its pane
    ServerRect start;  // where it opens, on the primary
};

bool near(const ServerRect& a, const ServerRect& b)
{
    return std::abs(a.x - b.x) <= 1 && std::abs(a.y - b.y) <= 1 && std::abs(a.width - b.width) <= 1 &&
        std::abs(a.height - b.height) <= 1;
}

// The frame a diagnostics line names for a window given back ("…, its window back at 300,200
// 500×400"); nothing when it names none.
std::optional<ServerRect> namedFrame(std::string line)
{
    const auto window = line.find(", its window ");
    const auto at = line.find("at ", window == std::string::npos ? line.size() : window);
    if (window == std::string::npos || at == std::string::npos)
        return std::nullopt;
    line = line.substr(at + 3);
    for (const std::string separator : {",", "\u00D7"}) {
        if (const auto p = line.find(separator); p != std::string::npos)
            line.replace(p, separator.size(), " ");
    }
    ServerRect r{};
    std::istringstream in(line);
    if (!(in >> r.x >> r.y >> r.width >> r.height))
        return std::nullopt;
    return r;
}

std::string text(const ServerRect& r)
{
    return "[" + std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
        std::to_string(r.height) + "]";
}

class DisplayGoneDuringApply : public PanefitSessionTest, public ::testing::WithParamInterface<DisplayGoneCase> {
protected:
    // DUMMY0 (primary) and DUMMY1 beside it.
    std::vector<MonitorSpec> monitors() const override
    {
        return {{"Left", 0, 0, 1920, 1200, true}, {"Right", 1920, 0, 1920, 1080, false}};
    }
    std::string windowManager() const override { return GetParam().windowManager; }
    XSession::Server server() const override { return XSession::Server::xorgDummy; }

    static constexpr ServerRect primary{0, 0, 1920, 1200};

    std::vector<Client> clients{
        {"Alpha", 0, 0, 0, 0.5, 1, {100, 100, 500, 400}},
        {"Beta", 0, 0.5, 0, 0.5, 0.5, {200, 150, 500, 400}},
        {"Gamma", 1, 0, 0, 0.5, 1, {300, 200, 500, 400}},
        {"Delta", 1, 0.5, 0, 0.5, 1, {400, 250, 500, 400}},
    };
    std::map<std::string, xcb_window_t> windows;

    void writeDesk()
    {
        const auto entries = home.dataHome() / "applications";
        std::filesystem::create_directories(entries);
        std::filesystem::create_directories(dataFolder);
        std::ofstream(dataFolder / "settings.json") << R"({"onboardingCompleted": true})";
        nlohmann::json panes = nlohmann::json::array();
        int n = 0;
        for (const Client& c : clients) {
            std::ofstream(entries / ("org.example." + c.name + ".desktop"))
                << "[Desktop Entry]\nType=Application\nName=" << c.name << "\nExec=" E2E_TEST_CLIENT " --class Panefit"
                << c.name << "\nStartupWMClass=Panefit" << c.name << "\n";
            panes.push_back({{"id", "2B6F0C59-5E0A-4D47-9C1F-6C1F3F0C0B0" + std::to_string(++n)},
                             {"display", c.display},
                             {"rect", {{"x", c.x}, {"y", c.y}, {"w", c.w}, {"h", c.h}}},
                             {"app", {{"bundleID", "org.example." + c.name}, {"name", c.name}}},
                             {"launch", false}});
        }
        nlohmann::json layout = {{"id", "2B6F0C59-5E0A-4D47-9C1F-6C1F3F0C0B00"},
                                 {"name", "Desk"},
                                 {"applyOnConnect", false},
                                 {"created", "2026-01-01T00:00:00Z"},
                                 {"displays",
                                  {{{"name", "DUMMY0"}, {"width", 1920}, {"height", 1200}},
                                   {{"name", "DUMMY1"}, {"width", 1920}, {"height", 1080}}}},
                                 {"panes", panes}};
        std::ofstream(dataFolder / "layouts.json") << nlohmann::json::array({layout}).dump();
    }

    void openClients()
    {
        for (Client& c : clients) {
            const ServerRect& s = c.start;
            session->spawn({E2E_TEST_CLIENT, "--class", "Panefit" + c.name, "--title", c.name, "--geometry",
                            std::to_string(s.width) + "x" + std::to_string(s.height) + "+" + std::to_string(s.x) +
                                "+" + std::to_string(s.y)},
                           c.name);
            const auto window = probe->waitForWindow("Panefit" + c.name);
            ASSERT_TRUE(window) << c.name;
            windows[c.name] = *window;
            // Where the window manager put it, decorations and all.
            ASSERT_TRUE(probe->waitUntil([&] { return probe->frame(*window).has_value(); }, 5s));
            c.start = *probe->frame(*window);
        }
    }

    // The diagnostics line's place, or -1.
    long indexOf(const std::string& prefix)
    {
        const auto lines = diagnostics(dataFolder);
        const auto it = std::find_if(lines.begin(), lines.end(), [&](const auto& l) { return l.starts_with(prefix); });
        return it == lines.end() ? -1 : it - lines.begin();
    }

    std::vector<nlohmann::json> activity()
    {
        std::vector<nlohmann::json> entries;
        std::ifstream in(dataFolder / "activity.jsonl");
        for (std::string line; std::getline(in, line);)
            if (!line.empty())
                entries.push_back(nlohmann::json::parse(line));
        return entries;
    }
};

TEST_P(DisplayGoneDuringApply, ItsPanesEndAsAnApplyWithoutItLeavesThemAndTheLogNamesTheFramesWindowsHave)
{
    if (IsSkipped())
        return;
    writeDesk();
    ASSERT_NO_FATAL_FAILURE(openClients());
    const pid_t running = panefit->start({}, environment());
    ASSERT_TRUE(waitForDiagnostic(dataFolder, "launch: v", 20s)) << panefit->output(running);
    ASSERT_EQ(indexOf("screens: "), -1) << "no display change before the link";

    const auto linked = std::chrono::steady_clock::now();
    const pid_t forwarder = panefit->start({"panefit://layout/Desk"}, environment());
    // The point of the case is the moment: the output goes while the apply runs.
    if (const auto delay = GetParam().delay) {
        std::this_thread::sleep_until(linked + *delay);
    } else {
        const ServerRect last{1920 + 960, 0, 960, 1080};
        ASSERT_TRUE(probe->waitUntil([&] { return near(probe->frame(windows["Delta"]).value_or(ServerRect{}), last); },
                                     10s));
    }
    ASSERT_EQ(session->run({"xrandr", "--output", "DUMMY1", "--off"}), 0);
    EXPECT_EQ(panefit->waitForExit(forwarder, 10s), 0) << panefit->output(forwarder);
    ASSERT_TRUE(waitForDiagnostic(dataFolder, "layout: applied Desk:", 30s)) << ::testing::PrintToString(diagnostics(dataFolder));
    const auto applied = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - linked);
    ASSERT_TRUE(waitForDiagnostic(dataFolder, "screens: DUMMY0 1920×1200", 10s))
        << ::testing::PrintToString(diagnostics(dataFolder));
    std::cout << "[ case ] " << GetParam().name() << ": the apply's end seen " << applied.count()
              << " ms after the link\n";

    // Where an apply begun on DUMMY0 alone puts each window: its pane's frame on DUMMY0, or,
    // for a pane of DUMMY1, now missing, where the window was before.
    std::map<std::string, ServerRect> expected;
    for (const Client& c : clients)
        expected[c.name] = c.display == 0 ? ServerRect{int(c.x * 1920), int(c.y * 1200), int(c.w * 1920), int(c.h * 1200)}
                                          : c.start;
    auto allWhereExpected = [&] {
        for (const Client& c : clients) {
            const auto frame = probe->frame(windows[c.name]);
            if (!frame || !near(*frame, expected[c.name]))
                return false;
        }
        return true;
    };
    const bool landed = probe->waitUntil(allWhereExpected, 5s);
    for (const Client& c : clients) {
        const auto frame = probe->frame(windows[c.name]);
        ASSERT_TRUE(frame) << c.name;
        EXPECT_TRUE(near(*frame, expected[c.name])) << c.name << " is at " << text(*frame) << ", not " << text(expected[c.name]);
        // Wholly on the monitor that is left: nothing off it, nothing pushed to its edge.
        EXPECT_TRUE(frame->x >= 0 && frame->y >= 0 && frame->x + frame->width <= primary.width &&
                    frame->y + frame->height <= primary.height)
            << c.name << " at " << text(*frame);
    }
    EXPECT_TRUE(landed) << ::testing::PrintToString(diagnostics(dataFolder));

    // Every line of the activity log names the frame its window has.
    const auto entries = activity();
    std::set<std::string> logged;
    for (const auto& entry : entries) {
        const std::string title = entry.at("window");
        ASSERT_TRUE(windows.contains(title)) << entry.dump();
        logged.insert(title);
        const auto& to = entry.at("to");
        const ServerRect said{int(std::lround(to[0].get<double>())), int(std::lround(to[1].get<double>())),
                              int(std::lround(to[2].get<double>())), int(std::lround(to[3].get<double>()))};
        const auto frame = probe->frame(windows[title]);
        ASSERT_TRUE(frame);
        EXPECT_TRUE(near(said, *frame)) << title << ": the log says " << text(said) << ", the server has " << text(*frame);
        EXPECT_EQ(entry.at("display"), "DUMMY0") << entry.dump();
    }
    EXPECT_THAT(logged, ::testing::ElementsAre("Alpha", "Beta"));
    EXPECT_EQ(indexOf("layout: Desk: Gamma displayMissing") >= 0 && indexOf("layout: Desk: Delta displayMissing") >= 0,
              true)
        << ::testing::PrintToString(diagnostics(dataFolder));
    EXPECT_GE(indexOf("layout: applied Desk: 2 placed of 4 panes"), 0);

    // A window given back names the frame it has; after the last move both were given back.
    const auto lines = diagnostics(dataFolder);
    for (const std::string name : {"Gamma", "Delta"}) {
        const auto line = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.starts_with("layout: Desk: " + name + " displayMissing");
        });
        ASSERT_NE(line, lines.end()) << name;
        const auto said = namedFrame(*line);
        if (!said) {
            EXPECT_TRUE(GetParam().delay) << *line;
            continue;
        }
        const auto frame = probe->frame(windows[name]);
        ASSERT_TRUE(frame) << name;
        EXPECT_TRUE(near(*said, *frame)) << *line << ", the server has " << text(*frame);
    }
}

std::string caseName(const ::testing::TestParamInfo<DisplayGoneCase>& info) { return info.param.name(); }

INSTANTIATE_TEST_SUITE_P(Managers, DisplayGoneDuringApply,
                         ::testing::Values(DisplayGoneCase{"openbox", 200ms}, DisplayGoneCase{"openbox", 500ms},
                                           DisplayGoneCase{"openbox", std::nullopt}, DisplayGoneCase{"xfwm4", 200ms},
                                           DisplayGoneCase{"xfwm4", 500ms}, DisplayGoneCase{"xfwm4", std::nullopt}),
                         caseName);

} // namespace
} // namespace panefit::e2e
