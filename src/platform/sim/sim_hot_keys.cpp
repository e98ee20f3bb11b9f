/*
 * Keeps a table of shortcuts keyed by a growing id and runs the stored action when a matching
 * combination is pressed. Registration checks availability first, then the refused set and the
 * table itself, so a combination has at most one entry and a press has at most one action to run.
 * Refusing or allowing a combination affects later registrations only.
 */
#include "platform/sim/sim_hot_keys.h"

namespace panefit::sim {

HotKeyRegistration SimHotKeys::registerHotKey(std::uint16_t keyCode, std::uint64_t modifiers,
                                              std::function<void()> action)
{
    ++m_attempts;
    HotKeyRegistration result;
    // The id is used up before the checks, so a refused attempt carries one too: if the first call
    // is refused with id 1, the next gets 2.
    result.id = m_nextID++;
    if (!m_available) {
        result.status = HotKeyStatus::failed;
        result.code = hotKeyCode::failed;
        return result;
    }
    if (m_refused.contains({keyCode, modifiers}) || isRegistered(keyCode, modifiers)) {
        result.status = HotKeyStatus::refused;
        result.code = hotKeyCode::exists;
        return result;
    }
    m_entries[result.id] = Entry{{result.id, keyCode, modifiers}, std::move(action)};
    result.status = HotKeyStatus::registered;
    return result;
}

void SimHotKeys::unregisterHotKey(std::uint32_t id) { m_entries.erase(id); }

void SimHotKeys::refuse(std::uint16_t keyCode, std::uint64_t modifiers) { m_refused.insert({keyCode, modifiers}); }

void SimHotKeys::allow(std::uint16_t keyCode, std::uint64_t modifiers) { m_refused.erase({keyCode, modifiers}); }

bool SimHotKeys::press(std::uint16_t keyCode, std::uint64_t modifiers)
{
    for (auto& [id, entry] : m_entries) {
        if (entry.key.keyCode == keyCode && entry.key.modifiers == modifiers) {
            // The action may unregister keys; run a copy.
            auto action = entry.action;
            // An entry with an empty action still counts as pressed; calling an empty
            // std::function would throw.
            if (action)
                action();
            return true;
        }
    }
    return false;
}

std::vector<SimHotKeys::Registered> SimHotKeys::registered() const
{
    std::vector<Registered> out;
    for (const auto& [id, entry] : m_entries)
        out.push_back(entry.key);
    return out;
}

bool SimHotKeys::isRegistered(std::uint16_t keyCode, std::uint64_t modifiers) const
{
    for (const auto& [id, entry] : m_entries) {
        if (entry.key.keyCode == keyCode && entry.key.modifiers == modifiers)
            return true;
    }
    return false;
}

} // namespace panefit::sim
