/*
 * Stores the state of an update run and tells observers which field changed. The setters go
 * through assign, which skips equal values and stores a new one before notifying, so an observer
 * that reads the session finds the new value. The callbacks are replaced together and announced
 * once. Observers sit in a shared list that subscriptions refer to only weakly.
 */
#include "model/update_session.h"

#include <algorithm>

namespace panefit {

namespace {
// Takes the place of a missing callback, since calling an empty std::function throws.
void nothing() {}
} // namespace

UpdateSession::UpdateSession()
    : onInstall(nothing), onLater(nothing), onCancel(nothing), onClose(nothing), onRetry(nothing)
{
}

void UpdateSession::setStage(Stage stage) { assign(m_stage, std::move(stage), Field::stage); }
void UpdateSession::setVersion(std::string version) { assign(m_version, std::move(version), Field::version); }
void UpdateSession::setReleased(std::optional<Date> released) { assign(m_released, released, Field::released); }
void UpdateSession::setNotes(std::vector<ReleaseNotes::Section> notes) { assign(m_notes, std::move(notes), Field::notes); }
void UpdateSession::setNotesURL(std::optional<std::string> url) { assign(m_notesURL, std::move(url), Field::notesURL); }
void UpdateSession::setNotesFailed(bool failed) { assign(m_notesFailed, failed, Field::notesFailed); }
void UpdateSession::setReceived(std::uint64_t bytes) { assign(m_received, bytes, Field::received); }
void UpdateSession::setExpected(std::uint64_t bytes) { assign(m_expected, bytes, Field::expected); }
void UpdateSession::setExtraction(double fraction) { assign(m_extraction, fraction, Field::extraction); }

std::optional<double> UpdateSession::fraction() const
{
    switch (m_stage.kind) {
    case StageKind::downloading:
        if (m_expected == 0)
            return std::nullopt;
        // 30 of 120 bytes gives 0.25; the cap holds the bar at full when more bytes arrive than
        // were announced.
        return std::min(static_cast<double>(m_received) / static_cast<double>(m_expected), 1.0);
    case StageKind::extracting:
        return m_extraction;
    default:
        return std::nullopt;
    }
}

void UpdateSession::setCallbacks(Callback install, Callback later, Callback cancel, Callback close, Callback retry)
{
    onInstall = install ? std::move(install) : Callback(nothing);
    onLater = later ? std::move(later) : Callback(nothing);
    onCancel = cancel ? std::move(cancel) : Callback(nothing);
    onClose = close ? std::move(close) : Callback(nothing);
    onRetry = retry ? std::move(retry) : Callback(nothing);
    // Sent on every call, even with the same actions, because two std::function objects cannot be
    // compared.
    notify(Field::callbacks);
}

Subscription UpdateSession::observe(std::function<void(Field)> observer)
{
    const auto id = m_observers->next++;
    m_observers->list.emplace_back(id, std::move(observer));
    std::weak_ptr<Observers> weak = m_observers;
    // The weak pointer lets a subscription outlive the session: its cancel then finds no list and
    // does nothing. Entries are found by id because erasing shifts their positions.
    return Subscription([weak, id] {
        if (auto observers = weak.lock())
            std::erase_if(observers->list, [id](const auto& entry) { return entry.first == id; });
    });
}

void UpdateSession::notify(Field field)
{
    // A copy: an observer may subscribe or unsubscribe while it is told.
    const auto observers = m_observers->list;
    // An observer added during this loop is not in the copy and first hears of the next change.
    for (const auto& [id, observer] : observers)
        observer(field);
}

} // namespace panefit
