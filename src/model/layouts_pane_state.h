#pragma once

// What the Layouts pane keeps and decides, without widgets: which layout is selected, the rows
// of the list, and the list's actions (capture, new, duplicate, delete, apply). Every change of
// the list goes through the model, which records the undo step and writes the file; the pane
// only chooses what to select afterwards. The widgets draw from this and call it.
//
// The selection lives as long as the pane: a fresh pane starts with none and takes the model's
// pendingLayout request, else the first layout. Main thread only.

#include "engine/uuid.h"
#include "engine/window_layout.h"

#include <optional>
#include <string>
#include <vector>

namespace panefit {

class AppModel;

// One row of the list, derived afresh from the layout at every refresh.
struct LayoutRow {
    Uuid id;
    std::string name;
    std::string displaySummary; // the display names joined with " + "
    bool selected = false;
    bool connected = false; // made for exactly the displays connected now
    bool edited = false;    // differs from its saved version

    friend bool operator==(const LayoutRow&, const LayoutRow&) = default;
};

class LayoutsPaneState {
public:
    // The model outlives the state.
    explicit LayoutsPaneState(AppModel& model) : m_model(model) {}

    // The pane came on screen: takes the model's pendingLayout request, else selects the first
    // layout (none when there are no layouts).
    void appear();
    // The model's pendingLayout changed while the pane is shown: takes a request (the id
    // unchecked) and clears it; returns whether the selection was set.
    bool takePendingLayout();

    const std::optional<Uuid>& selection() const { return m_selection; }
    void select(const Uuid& id) { m_selection = id; }
    // The selected layout as the model holds it now; nothing (the empty state) when the selection
    // is empty or names a layout that is gone.
    std::optional<WindowLayout> selectedLayout() const;

    std::vector<LayoutRow> rows() const;
    // The footer's remove button works while something is selected, even a layout that is gone.
    bool canDeleteSelection() const { return m_selection.has_value(); }

    // Each adds the new layout at the end of the list and selects it.
    void capture();
    void createNew();
    // Deletes the layout; when it was the selected one, the first remaining layout is selected
    // (nothing when none is left). No confirmation: the model keeps an undo step.
    void deleteLayout(const Uuid& id);
    void deleteSelection();
    // Appends a copy; the selection stays.
    void duplicate(const Uuid& id);
    // Starts applying the layout and returns at once; the selection stays. A layout that is
    // still being applied is not applied again.
    void apply(const Uuid& id);

private:
    void selectFirst();

    AppModel& m_model;
    std::optional<Uuid> m_selection;
};

} // namespace panefit
