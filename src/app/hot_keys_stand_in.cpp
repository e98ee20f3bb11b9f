// Hot keys and the placement road until their own issue builds them: every placement that has a
// combination in the settings is registered, a press performs the placement, and the outcome is
// recorded. Layout shortcuts, the system log line and the refused-move activity come with it.

#include "app/app_delegate.h"

#include <unordered_set>

namespace panefit {

void AppDelegate::registerHotKeys()
{
    for (const HotKeyRegistration& key : m_hotKeys)
        m_env.hotKeys.unregisterHotKey(key.id);
    m_hotKeys.clear();
    if (!m_model || m_hotKeysSuspended)
        return;
    std::unordered_set<ShortcutOwner> unregistered;
    std::weak_ptr<int> alive = m_lifetime;
    for (const auto& [placement, combo] : m_model->settings().shortcuts) {
        const Placement p = placement;
        HotKeyRegistration r = m_env.hotKeys.registerHotKey(combo.keyCode, combo.modifiers, [this, alive, p] {
            if (alive.lock())
                perform(p);
        });
        if (r.isRegistered())
            m_hotKeys.push_back(r);
        else
            unregistered.insert(ShortcutOwner::placement(p));
    }
    m_model->setUnregistered(std::move(unregistered));
}

void AppDelegate::setHotKeysSuspended(bool suspended)
{
    m_hotKeysSuspended = suspended;
    registerHotKeys();
}

void AppDelegate::perform(Placement placement)
{
    if (!m_manager)
        return;
    m_manager->options = {m_model->settings().gap, m_model->settings().cycling, m_model->settings().sizeStep};
    MoveOutcome outcome = m_manager->perform(placement);
    if (outcome.kind == MoveOutcome::Kind::moved)
        record("move", std::string(placement::rawValue(placement)));
    else
        record("refused", std::string(placement::rawValue(placement)) + " " + outcome.message);
    emit placementPerformed(placement, outcome);
}

} // namespace panefit
