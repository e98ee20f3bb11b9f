// The one door through which the shell moves a window: hot keys, menu rows, the "place" link and
// the "--place" option all end in perform(). It hands the placement to the window manager with
// the settings as they are now, and turns the outcome into the traces people and support read:
// a diagnostics line for every outcome, an activity entry for a move or a refusal, and the
// request for trust when it is missing.

#include "app/app_delegate.h"

#include "app/hot_key_texts.h"
#include <utility>

namespace panefit {

void AppDelegate::perform(Placement placement)
{
    if (!m_model || !m_manager)
        return;
    const Settings& settings = m_model->settings();
    m_manager->options = {settings.gap, settings.cycling, settings.sizeStep};
    // A moved window is reported once it keeps still, which may be after later placements have
    // been performed; whatever is reported then is this placement's.
    std::weak_ptr<int> alive = m_lifetime;
    m_manager->perform(placement, [this, alive, placement](const MoveOutcome& outcome,
                                                           const std::optional<WindowManager::Refusal>& refusal) {
        if (alive.lock())
            reportPlacement(placement, outcome, refusal);
    });
}

void AppDelegate::reportPlacement(Placement placement, const MoveOutcome& outcome,
                                  const std::optional<WindowManager::Refusal>& refusal)
{
    switch (outcome.kind) {
    case MoveOutcome::Kind::moved:
        m_activityLog.append(ActivityEntry::fromMove(*outcome.record));
        record("move", hotKeyTexts::moveDetail(*outcome.record));
        break;
    case MoveOutcome::Kind::refused:
        record("refused", outcome.message);
        recordRefusal(placement, outcome.message, refusal);
        break;
    case MoveOutcome::Kind::noWindow:
        record("refused", hotKeyTexts::noWindowDetail(m_env.platform.workspace.frontmostApplication()));
        break;
    case MoveOutcome::Kind::notTrusted:
        record("refused", "accessibility not granted");
        m_model->refreshTrust();
        // A stale entry in the permission list is cleared once per process; asking again
        // afterwards only prompts.
        m_accessibility.requestTrust(!std::exchange(m_clearedStaleTrustEntry, true));
        watchTrust();
        rebuildMenu();
        openSettings();
        break;
    case MoveOutcome::Kind::nothingToSnapBack:
        record("refused", "nothing to snap back");
        break;
    case MoveOutcome::Kind::noOriginal:
        record("refused", "original orientation: this window was not seen opening");
        break;
    case MoveOutcome::Kind::singleDisplay:
        record("refused", "only one display");
        break;
    }
    emit placementPerformed(placement, outcome);
}

void AppDelegate::recordRefusal(Placement placement, const std::string& message,
                                const std::optional<WindowManager::Refusal>& refusal)
{
    // The window that refused and its display, as they were during the attempt: whatever is in
    // front afterwards may be another application.
    std::string app = refusal ? refusal->appName : std::string();
    if (app.empty())
        app = "An app";
    std::string display;
    if (refusal && refusal->displayName) {
        display = *refusal->displayName;
    } else {
        const auto displays = m_env.platform.displays.screens(); // primary first
        if (!displays.empty())
            display = displays.front().name;
    }
    m_activityLog.append(
        ActivityEntry::refusal(placement, app, hotKeyTexts::refusalReason(message), display, m_env.clock.now()));
    m_model->setActivity(m_activityLog.recent(300));
}

} // namespace panefit
