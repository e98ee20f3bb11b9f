#pragma once

// The developer options of the command line, applied once while launching finishes: they put
// the settings window, the layouts editor, the steal prompt, the update window and the tray menu
// into a chosen state without clicking, render the tray icon to files, and drive placements and
// layouts for testing. Malformed values are never reported: an unknown pane reaches the settings
// window as it is and is not shown there, an unknown placement or layout does nothing, a page
// that is no number is 0.
//
// Main thread only.

#include "app/command_line.h"
#include "engine/uuid.h"
#include "model/app_model.h"
#include "platform/time/scheduler.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace panefit {

class CommandLineOptions {
public:
    // What the options ask of the shell. An action left empty is one this build cannot do yet;
    // its option then only reports itself to `unavailable`.
    struct Actions {
        std::function<void(Placement)> perform;                       // the placement road
        std::function<void()> captureLayout;                          // capture and open it for naming
        std::function<void()> rebuildMenu;                            // the tray menu
        std::function<void(const std::string&)> previewUpdateAvailable; // an offered version
        // A stage of the update window, with the notes file of "--preview-notes" when given.
        std::function<void(const std::string&, const std::optional<std::string>&)> previewUpdateWindow;
        std::function<void(const std::string&)> renderStatusIcon;     // into this folder
        std::function<void(int)> setTourStartPage;
        std::function<void()> popMenu;                                // open the tray menu
        std::function<void()> checkForUpdates;                        // the interactive check
        // A test update feed is configured: the interactive check runs even without its flag.
        bool testFeed = false;
        std::function<void(std::string_view option)> unavailable;
    };

    // Delays measured from the moment the options are applied.
    static constexpr Duration placeDelay = std::chrono::seconds(3);
    static constexpr Duration previewDelay = std::chrono::seconds(1);

    // Everything referenced must outlive this object; work still waiting when it goes away is
    // dropped.
    CommandLineOptions(AppModel& model, Scheduler& scheduler, Actions actions, UuidSource newID = Uuid::random);
    CommandLineOptions(const CommandLineOptions&) = delete;
    CommandLineOptions& operator=(const CommandLineOptions&) = delete;

    // Applies every option present, each on its own, in a fixed order. The appearance (forced by
    // "--appearance", else the settings' one) is applied with or without options.
    void apply(const CommandLine& commandLine);

private:
    // Runs `action` after `delay`, unless this object is gone by then.
    void later(Duration delay, std::function<void()> action);
    // Whether the shell can do what `option` asks; reports the option when it cannot.
    template <typename Action>
    bool can(const Action& action, std::string_view option)
    {
        if (!action && m_actions.unavailable)
            m_actions.unavailable(option);
        return static_cast<bool>(action);
    }
    std::optional<Uuid> layoutNamed(const std::string& name) const;

    AppModel& m_model;
    Scheduler& m_scheduler;
    Actions m_actions;
    UuidSource m_newID;
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
};

} // namespace panefit
