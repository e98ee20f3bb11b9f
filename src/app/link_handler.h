#pragma once

// Carries out the panefit:// links that reach the running program, from the command line of a
// second copy, the desktop entry or the program's own windows. Only links the program
// understands leave a "link" line in the diagnostics; every other link is dropped without trace.
// Links are handled only once launching has finished; the shell holds earlier ones until then.
//
// Main thread only.

#include "app/link_request.h"
#include "core/flight_recorder.h"
#include "model/app_model.h"
#include "platform/time/scheduler.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace panefit {

class LinkHandler {
public:
    // What the links ask of the shell.
    struct Actions {
        std::function<void(Placement)> perform; // the placement road, as for a hot key
        std::function<void()> openSettings;     // opens the settings window or brings it forward
    };

    // A link's placement waits this long, so the program that opened the link can give the
    // focus back to the window it is meant for.
    static constexpr Duration placeDelay = std::chrono::milliseconds(50);

    // `locale` (an ICU id) decides which letters are capitals of which when layout names are
    // compared. Everything referenced must outlive the handler.
    LinkHandler(AppModel& model, FlightRecorder& recorder, Scheduler& scheduler, std::string locale, Actions actions);
    LinkHandler(const LinkHandler&) = delete;
    LinkHandler& operator=(const LinkHandler&) = delete;

    // Handles one link: a placement runs placeDelay later (never once the handler is gone), a
    // layout starts applying, a settings link opens the settings window.
    void open(std::string_view link);
    // Handles each link in the order given.
    void open(const std::vector<std::string>& links);

private:
    void place(Placement placement);
    void applyLayout(const std::string& name);
    void openSettings(const std::optional<std::string>& pane);

    AppModel& m_model;
    FlightRecorder& m_recorder;
    Scheduler& m_scheduler;
    std::string m_locale;
    Actions m_actions;
    // Placements still waiting hold this weakly and do nothing once the handler is gone.
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
};

} // namespace panefit
