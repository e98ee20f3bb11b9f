// The user's shortcuts as global hot keys: every placement with a combination in the settings
// and every layout with a shortcut gets one. The whole set is rebuilt whenever shortcuts change;
// refusals are counted, shown through the model's `unregistered` set and written to the
// diagnostics. While a shortcut is being recorded no hot key is held, so its keys reach the
// recorder.

#include "app/app_delegate.h"

#include "app/hot_key_texts.h"

#include <algorithm>
#include <unordered_set>

namespace panefit {

void AppDelegate::registerHotKeys()
{
    for (HotKey& key : m_hotKeys)
        key.unregister();
    m_hotKeys.clear();
    // A change that comes while a recording is under way waits for its end, which registers the
    // whole set again; registering now would take the keys away from the recorder.
    if (!m_model || isRecordingShortcut())
        return;

    std::vector<std::string> refusals;
    std::unordered_set<ShortcutOwner> refused;
    std::weak_ptr<int> alive = m_lifetime;

    // The map iterates in the enumeration's order; hot keys go by the placements' names.
    std::vector<std::pair<Placement, KeyCombo>> placements(m_model->settings().shortcuts.begin(),
                                                           m_model->settings().shortcuts.end());
    std::sort(placements.begin(), placements.end(), [](const auto& a, const auto& b) {
        return placement::rawValue(a.first) < placement::rawValue(b.first);
    });
    for (const auto& [placement, combo] : placements) {
        const Placement p = placement;
        HotKey key(
            m_env.hotKeys, combo.keyCode, combo.modifiers,
            [this, alive, p] {
                if (alive.lock())
                    perform(p);
            },
            std::string(placement::title(p)));
        if (!key.isRegistered()) {
            refusals.push_back(hotKeyTexts::refusal(std::string(placement::rawValue(p)), combo, key.status()));
            refused.insert(ShortcutOwner::placement(p));
        }
        m_hotKeys.push_back(std::move(key));
    }

    for (const WindowLayout& layout : m_model->layouts()) {
        if (!layout.shortcut)
            continue;
        const Uuid id = layout.id;
        // The press only starts the apply; its waits let further presses through meanwhile.
        HotKey key(
            m_env.hotKeys, layout.shortcut->keyCode, layout.shortcut->modifiers,
            [this, alive, id] {
                if (alive.lock())
                    m_model->startApply(id, false);
            },
            "Layout: " + layout.name);
        if (!key.isRegistered()) {
            refusals.push_back(hotKeyTexts::refusal("layout " + layout.name, *layout.shortcut, key.status()));
            refused.insert(ShortcutOwner::layout(id));
        }
        m_hotKeys.push_back(std::move(key));
    }

    if (m_model->unregistered() != refused)
        m_model->setUnregistered(std::move(refused));
    record("hotkeys", hotKeyTexts::registeredDetail(m_hotKeys.size(), refusals));
    rebuildMenu();
}

void AppDelegate::setHotKeysSuspended(bool recording)
{
    if (recording) {
        for (HotKey& key : m_hotKeys)
            key.unregister();
        m_hotKeys.clear();
    } else {
        registerHotKeys();
    }
}

bool AppDelegate::isRecordingShortcut() const
{
    return m_model && (m_model->recording().has_value() || m_model->recordingLayout().has_value());
}

} // namespace panefit
