/*
 * Queues changed fields and delivers them once the depth counter is at zero. Batches raise that
 * counter, and so does the delivery loop while observers run, so a change announced from inside an
 * observer waits for the next round instead of starting a nested one. The observers live in a
 * shared state that subscriptions hold only weakly, so a subscription may outlive the notifier.
 */
#include "model/change_notifier.h"

#include <algorithm>

namespace panefit {

std::string_view fieldName(ModelField field)
{
    switch (field) {
    case ModelField::settings: return "settings";
    case ModelField::notices: return "notices";
    case ModelField::loginItemNote: return "loginItemNote";
    case ModelField::forcedAppearance: return "forcedAppearance";
    case ModelField::unregistered: return "unregistered";
    case ModelField::layouts: return "layouts";
    case ModelField::accessibilityTrusted: return "accessibilityTrusted";
    case ModelField::activity: return "activity";
    case ModelField::competitors: return "competitors";
    case ModelField::savedFlash: return "savedFlash";
    case ModelField::recording: return "recording";
    case ModelField::recordingLayout: return "recordingLayout";
    case ModelField::pendingPane: return "pendingPane";
    case ModelField::pendingLayout: return "pendingLayout";
    case ModelField::pendingRename: return "pendingRename";
    case ModelField::pendingPaneIndex: return "pendingPaneIndex";
    case ModelField::pendingAppPicker: return "pendingAppPicker";
    case ModelField::lastApply: return "lastApply";
    case ModelField::automaticUpdateChecks: return "automaticUpdateChecks";
    case ModelField::updateStatus: return "updateStatus";
    case ModelField::pendingSteal: return "pendingSteal";
    case ModelField::savedVersions: return "savedVersions";
    case ModelField::undoTitle: return "undoTitle";
    case ModelField::redoTitle: return "redoTitle";
    case ModelField::applying: return "applying";
    }
    return "?";
}

std::ostream& operator<<(std::ostream& os, ModelField field) { return os << fieldName(field); }

ChangeNotifier::ChangeNotifier() : m_state(std::make_shared<State>()) {}

Subscription ChangeNotifier::observe(std::function<void(ModelField)> observer)
{
    return add(Entry{0, std::nullopt, std::move(observer)});
}

Subscription ChangeNotifier::observe(ModelField field, std::function<void()> observer)
{
    // Wrapped to the general signature so one list holds both kinds; flush() does the filtering by
    // field.
    return add(Entry{0, field, [observer = std::move(observer)](ModelField) { observer(); }});
}

Subscription ChangeNotifier::add(Entry entry)
{
    // IDs count up and are not handed out again, so dropping an old subscription cannot remove a
    // newer entry.
    entry.id = m_state->nextID++;
    const std::uint64_t id = entry.id;
    m_state->entries.push_back(std::move(entry));
    std::weak_ptr<State> weak = m_state;
    return Subscription([weak, id] {
        if (auto state = weak.lock())
            std::erase_if(state->entries, [id](const Entry& e) { return e.id == id; });
    });
}

ChangeNotifier::Batch::Batch(ChangeNotifier& notifier) : m_notifier(notifier) { ++m_notifier.m_depth; }

ChangeNotifier::Batch::~Batch()
{
    // Closing an inner batch goes from 2 to 1 and delivers nothing. A batch opened by an observer
    // also returns to 1, since flush() holds one level itself.
    if (--m_notifier.m_depth == 0)
        m_notifier.flush();
}

void ChangeNotifier::changed(ModelField field)
{
    // A repeated field keeps its first place: layouts, undoTitle, layouts is announced as layouts,
    // undoTitle.
    if (std::find(m_pending.begin(), m_pending.end(), field) == m_pending.end())
        m_pending.push_back(field);
    if (m_depth == 0)
        flush();
}

void ChangeNotifier::flush()
{
    // An observer may write to the model; such a write is announced on its own, after the
    // fields of this round.
    while (!m_pending.empty() && m_depth == 0) {
        // Emptied before the calls, so what observers announce collects for the next round and
        // does not disturb the list being walked. The loop ends when a round leaves nothing
        // pending.
        const std::vector<ModelField> fields = std::exchange(m_pending, {});
        ++m_depth;
        for (ModelField field : fields) {
            // Observers may subscribe or unsubscribe while being told; only those still
            // subscribed when their turn comes are called.
            std::vector<std::uint64_t> ids;
            // IDs are gathered anew for each field: an observer added during one field is not told
            // of that field, but can hear of the next one in the same round.
            for (const Entry& e : m_state->entries)
                ids.push_back(e.id);
            for (std::uint64_t id : ids) {
                auto it = std::find_if(m_state->entries.begin(), m_state->entries.end(),
                                       [id](const Entry& e) { return e.id == id; });
                if (it == m_state->entries.end() || (it->field && *it->field != field))
                    continue;
                auto observer = it->observer; // the entry may go away while it runs
                observer(field);
            }
        }
        --m_depth;
    }
}

} // namespace panefit
