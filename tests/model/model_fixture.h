#pragma once

// A model over a simulated desk, virtual time and a temporary data folder, with every callback
// installed so tests can read which ones fired, in order, and the diagnostics it recorded.

#include "core/flight_recorder.h"
#include "engine/window_layout.h"
#include "model/app_model.h"
#include "support/desktop_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace panefit::testing {

class ModelFixture : public DesktopFixture {
protected:
    std::filesystem::path dataFolder = SettingsStore::defaultDirectory();
    FlightRecorder recorder{dataFolder, time};
    // The callbacks as they fired: "shortcuts", "launchAtLogin(true)", "menu", "dock(false)",
    // "recording(true)", "updateChecks(false)", "tour", "appearance(dark)".
    std::vector<std::string> calls;
    std::unique_ptr<AppModel> model;
    int lastID = 0;

    // Identifiers 00000000-0000-0000-0000-000000000001, ...2, ... in the order they are made.
    Uuid nextID()
    {
        std::array<std::uint8_t, 16> bytes{};
        bytes[15] = static_cast<std::uint8_t>(++lastID);
        bytes[14] = static_cast<std::uint8_t>(lastID >> 8);
        return Uuid(bytes);
    }
    UuidSource ids() { return [this] { return nextID(); }; }

    // Builds the model over `folder` (the data folder unless given), then installs the callbacks.
    AppModel& makeModel(const std::filesystem::path& folder = {})
    {
        const std::filesystem::path dir = folder.empty() ? dataFolder : folder;
        model = std::make_unique<AppModel>(SettingsStore(dir, time, "UTC"), LayoutStore(dir, time, "UTC", ids()),
                                           ActivityLog(dir, time),
                                           ModelEnvironment{services(), time, time, recorder, "en_US", ids()});
        AppModel& m = *model;
        m.onShortcutsChanged = [this] { calls.push_back("shortcuts"); };
        m.onLaunchAtLoginChanged = [this](bool on) { calls.push_back(flag("launchAtLogin", on)); };
        m.onMenuChanged = [this] { calls.push_back("menu"); };
        m.onDockVisibilityChanged = [this](bool on) { calls.push_back(flag("dock", on)); };
        m.onRecordingChanged = [this](bool on) { calls.push_back(flag("recording", on)); };
        m.onAutomaticUpdateChecksChanged = [this](bool on) { calls.push_back(flag("updateChecks", on)); };
        m.onReplayTour = [this] { calls.push_back("tour"); };
        m.appearanceTarget = [this](Appearance a) {
            calls.push_back("appearance(" + std::string(appearance::rawValue(a)) + ")");
        };
        return m;
    }

    // The diagnostics recorded since the last forgetEvents(), as "kind: detail".
    std::vector<std::string> events()
    {
        recorder.waitUntilWritten();
        std::vector<std::string> out;
        const auto ledger = recorder.ledger();
        for (std::size_t i = m_seenEvents; i < ledger.size(); ++i)
            out.push_back(ledger[i].kind + ": " + ledger[i].detail);
        return out;
    }
    // Those of one kind, details only.
    std::vector<std::string> events(const std::string& kind)
    {
        std::vector<std::string> out;
        for (const std::string& e : events()) {
            if (e.starts_with(kind + ": "))
                out.push_back(e.substr(kind.size() + 2));
        }
        return out;
    }
    // Forgets the callbacks and diagnostics so far, so a step's own can be read.
    void forget()
    {
        recorder.waitUntilWritten();
        m_seenEvents = recorder.ledger().size();
        calls.clear();
    }

    // Moves virtual time on, so the next save's moment differs from the last.
    void tick() { time.advance(std::chrono::seconds(1)); }

    // A layout for the laptop with one empty pane, made with the fixture's identifiers.
    WindowLayout sampleLayout(const std::string& name, std::optional<KeyCombo> shortcut = {})
    {
        WindowLayout l;
        l.id = nextID();
        l.name = name;
        l.displays = {DisplayKey{"Built-in Display", 1512, 982}};
        l.panes = {Pane::fresh(0, UnitRect{0, 0, 1, 1}, ids())};
        l.shortcut = shortcut;
        l.created = time.now();
        return l;
    }

    void writeFile(const std::string& name, const std::string& text)
    {
        std::filesystem::create_directories(dataFolder);
        std::ofstream(dataFolder / name, std::ios::binary) << text;
    }
    void writeLayouts(const std::vector<WindowLayout>& layouts)
    {
        writeFile("layouts.json", encodeLayouts(layouts).text);
    }
    std::vector<WindowLayout> layoutsOnDisk() { return LayoutStore(dataFolder, time, "UTC").load(); }
    Settings settingsOnDisk() { return SettingsStore(dataFolder, time, "UTC").load(); }
    bool fileExists(const std::string& name) { return std::filesystem::exists(dataFolder / name); }

private:
    static std::string flag(const std::string& name, bool on) { return name + (on ? "(true)" : "(false)"); }
    std::size_t m_seenEvents = 0;
};

using Strings = std::vector<std::string>;

} // namespace panefit::testing
