/*
 * Turns the text of a link into an action on the model or the shell. open() parses the link,
 * records it and dispatches on the kind of request: a layout is applied through the model at once,
 * settings open through a callback, and a placement is left with the scheduler.
 */
#include "app/link_handler.h"

#include "engine/text.h"
#include "model/settings_pane.h"

namespace panefit {

LinkHandler::LinkHandler(AppModel& model, FlightRecorder& recorder, Scheduler& scheduler, std::string locale,
                         Actions actions)
    : m_model(model), m_recorder(recorder), m_scheduler(scheduler), m_locale(std::move(locale)),
      m_actions(std::move(actions))
{
}

void LinkHandler::open(const std::vector<std::string>& links)
{
    for (const std::string& link : links)
        open(link);
}

void LinkHandler::open(std::string_view link)
{
    auto request = parseLink(link);
    if (!request)
        return;
    m_recorder.record("link", request->recorded);
    std::visit(
        [this](const auto& action) {
            using Action = std::decay_t<decltype(action)>;
            if constexpr (std::is_same_v<Action, PlaceRequest>)
                place(action.placement);
            else if constexpr (std::is_same_v<Action, LayoutRequest>)
                applyLayout(action.name);
            else
                openSettings(action.pane);
        },
        request->action);
}

void LinkHandler::place(Placement placement)
{
    m_scheduler.schedule(placeDelay, [this, alive = std::weak_ptr<int>(m_lifetime), placement] {
        // The lifetime is tested first because m_actions belongs to the handler and must not be
        // touched once that is gone.
        if (alive.lock() && m_actions.perform)
            m_actions.perform(placement);
    });
}

void LinkHandler::applyLayout(const std::string& name)
{
    for (const WindowLayout& layout : m_model.layouts()) {
        // The first match in the model's order wins; a name that matches no layout does nothing.
        if (text::equalIgnoringCase(layout.name, name, m_locale)) {
            m_model.startApply(layout.id, false);
            return;
        }
    }
}

void LinkHandler::openSettings(const std::optional<std::string>& pane)
{
    // The pane is set before the window is asked for. An unknown name leaves the pending pane as
    // it was, and the window still opens.
    if (pane) {
        if (const auto named = settingsPane::named(*pane))
            m_model.setPendingPane(std::string(settingsPane::rawValue(*named)));
    }
    if (m_actions.openSettings)
        m_actions.openSettings();
}

} // namespace panefit
