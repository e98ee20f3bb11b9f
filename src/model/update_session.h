#pragma once

// The observable record of one update run as the update window shows it: the stage, the offered
// version with its date and notes, the download and unpacking progress, and the five actions the
// window's buttons call. The update driver writes it; the update sheet reads it. Observers are
// told which field changed, and only when its value really changed. Main thread only.

#include "core/release_notes.h"
#include "platform/subscription.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace panefit {

class UpdateSession {
public:
    enum class StageKind { checking, found, downloading, extracting, installing, upToDate, failed };

    struct Stage {
        StageKind kind = StageKind::checking;
        std::string message; // only for `failed`: what the person is told
        static Stage failed(std::string message) { return {StageKind::failed, std::move(message)}; }
        friend bool operator==(const Stage&, const Stage&) = default;
    };

    enum class Field { stage, version, released, notes, notesURL, notesFailed, received, expected, extraction, callbacks };

    using Callback = std::function<void()>;
    using Date = std::chrono::system_clock::time_point;

    UpdateSession();
    UpdateSession(const UpdateSession&) = delete;
    UpdateSession& operator=(const UpdateSession&) = delete;

    const Stage& stage() const { return m_stage; }
    StageKind kind() const { return m_stage.kind; }
    const std::string& version() const { return m_version; }
    const std::optional<Date>& released() const { return m_released; }
    const std::vector<ReleaseNotes::Section>& notes() const { return m_notes; }
    const std::optional<std::string>& notesURL() const { return m_notesURL; }
    bool notesFailed() const { return m_notesFailed; }
    std::uint64_t received() const { return m_received; }
    std::uint64_t expected() const { return m_expected; }
    double extraction() const { return m_extraction; }

    void setStage(Stage stage);
    void setStage(StageKind kind) { setStage(Stage{kind, {}}); }
    void setVersion(std::string version);
    void setReleased(std::optional<Date> released);
    void setNotes(std::vector<ReleaseNotes::Section> notes);
    void setNotesURL(std::optional<std::string> url);
    void setNotesFailed(bool failed);
    void setReceived(std::uint64_t bytes);
    void setExpected(std::uint64_t bytes);
    void setExtraction(double fraction);

    // The share of the current step that is done; nothing when it cannot be told (an
    // indeterminate bar). Downloading: received over expected, at most 1, nothing while the length
    // is unknown. Unpacking: the engine's fraction as given. Every other stage: nothing.
    std::optional<double> fraction() const;

    // The buttons' actions; each starts as a no-op. Setting one notifies `callbacks`.
    Callback onInstall, onLater, onCancel, onClose, onRetry;
    void setCallbacks(Callback install, Callback later, Callback cancel, Callback close, Callback retry);

    Subscription observe(std::function<void(Field)> observer);

private:
    template <typename T>
    void assign(T& slot, T value, Field field)
    {
        if (slot == value)
            return;
        slot = std::move(value);
        notify(field);
    }
    void notify(Field field);

    Stage m_stage;
    std::string m_version;
    std::optional<Date> m_released;
    std::vector<ReleaseNotes::Section> m_notes;
    std::optional<std::string> m_notesURL;
    bool m_notesFailed = false;
    std::uint64_t m_received = 0;
    std::uint64_t m_expected = 0;
    double m_extraction = 0;

    struct Observers {
        std::vector<std::pair<std::uint64_t, std::function<void(Field)>>> list;
        std::uint64_t next = 1;
    };
    std::shared_ptr<Observers> m_observers = std::make_shared<Observers>();
};

} // namespace panefit
