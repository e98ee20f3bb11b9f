/*
 * Keeps the Layouts pane's selection as an id and looks the layout up in the model whenever it is
 * needed. Creating and capturing take the new layout's id from the model's answer, while
 * duplicating and applying leave the selection alone. A pending request replaces the selection
 * without a check, so the id may match no row.
 */
#include "model/layouts_pane_state.h"

#include "model/app_model.h"

namespace panefit {

// An earlier selection survives a second appearance unless a request replaces it; the first layout
// is only the fallback.
void LayoutsPaneState::appear()
{
    takePendingLayout();
    if (!m_selection)
        selectFirst();
}

bool LayoutsPaneState::takePendingLayout()
{
    const std::optional<Uuid> request = m_model.pendingLayout();
    if (!request)
        return false;
    m_selection = *request;
    // Cleared once taken, or the next appearance would select the same layout again over the
    // user's choice.
    m_model.setPendingLayout(std::nullopt);
    return true;
}

std::optional<WindowLayout> LayoutsPaneState::selectedLayout() const
{
    if (!m_selection)
        return std::nullopt;
    return m_model.layout(*m_selection);
}

std::vector<LayoutRow> LayoutsPaneState::rows() const
{
    const std::vector<DisplayKey> connected = m_model.connectedDisplays();
    std::vector<LayoutRow> rows;
    rows.reserve(m_model.layouts().size());
    for (const WindowLayout& layout : m_model.layouts()) {
        rows.push_back(LayoutRow{layout.id, layout.name, layout.displaySummary(), m_selection == layout.id,
                                 layout.matches(connected), m_model.isEdited(layout.id)});
    }
    return rows;
}

void LayoutsPaneState::selectFirst()
{
    const auto& layouts = m_model.layouts();
    m_selection = layouts.empty() ? std::nullopt : std::optional(layouts.front().id);
}

void LayoutsPaneState::capture() { m_selection = m_model.captureLayout().id; }

void LayoutsPaneState::createNew() { m_selection = m_model.newLayout().id; }

void LayoutsPaneState::deleteLayout(const Uuid& id)
{
    // The model deletes first, so that selectFirst picks from the layouts that remain.
    m_model.deleteLayout(id);
    if (m_selection == id)
        selectFirst();
}

void LayoutsPaneState::deleteSelection()
{
    if (!m_selection)
        return;
    const Uuid id = *m_selection; // a copy: deleting changes the selection
    deleteLayout(id);
}

void LayoutsPaneState::duplicate(const Uuid& id) { m_model.duplicate(id); }

void LayoutsPaneState::apply(const Uuid& id) { m_model.startApply(id, false); }

} // namespace panefit
