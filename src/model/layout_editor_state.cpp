/*
 * Keeps the editor's own state, namely the layout shown, the selected pane and a running edge
 * drag, on top of the model. The layout itself is not cached: an edit takes a fresh copy from the
 * model, changes it and hands it back through update(), mostly with a title for the edit. Since
 * the layout or the selected pane can disappear between calls, the edits look them up again and do
 * nothing when they are gone.
 */
#include "model/layout_editor_state.h"

#include "model/app_model.h"
#include "model/percent_text.h"

#include <algorithm>
#include <cmath>

namespace panefit {

void LayoutEditorState::show(const Uuid& layoutID)
{
    // Showing the same layout again keeps the selection and a running drag; for another layout
    // both are dropped, as they refer to panes of the old one.
    if (layoutID == m_layoutID)
        return;
    m_layoutID = layoutID;
    m_selectedPane.reset();
    m_drag.reset();
}

std::optional<WindowLayout> LayoutEditorState::layout() const { return m_model.layout(m_layoutID); }

bool LayoutEditorState::edited() const { return m_model.isEdited(m_layoutID); }

bool LayoutEditorState::applying() const { return m_model.isApplying(m_layoutID); }

std::string LayoutEditorState::applyTitle() const { return applying() ? "Applying" : "Apply"; }

// False while an apply runs, when the layout is gone, and when no pane has an app, so a layout of
// empty panes cannot be started.
bool LayoutEditorState::canApply() const
{
    if (applying())
        return false;
    const std::optional<WindowLayout> current = layout();
    return current
        && std::any_of(current->panes.begin(), current->panes.end(), [](const Pane& p) { return p.app.has_value(); });
}

std::optional<std::string> LayoutEditorState::madeFor() const
{
    const std::optional<WindowLayout> current = layout();
    if (!current || current->matches(m_model.connectedDisplays()))
        return std::nullopt;
    return "Made for " + current->displaySummary();
}

std::string LayoutEditorState::paneCountText() const
{
    const std::optional<WindowLayout> current = layout();
    // A missing layout reads "0 panes"; only a count of 1 takes the singular.
    const std::size_t count = current ? current->panes.size() : 0;
    return std::to_string(count) + (count == 1 ? " pane" : " panes");
}

bool LayoutEditorState::shortcutNotWorking() const
{
    return m_model.unregistered().contains(ShortcutOwner::layout(m_layoutID));
}

bool LayoutEditorState::recordingShortcut() const { return m_model.recordingLayout() == m_layoutID; }

std::optional<std::vector<PaneResult>> LayoutEditorState::report() const
{
    const auto& last = m_model.lastApply();
    // The model holds one last apply, which may belong to another layout; its results are not
    // shown here.
    if (!last || last->layout != m_layoutID)
        return std::nullopt;
    return last->results;
}

// Searches the current layout by ID, so a selection whose pane has gone gives nothing even though
// the ID is still set.
std::optional<Pane> LayoutEditorState::inspectedPane() const
{
    const std::optional<WindowLayout> current = layout();
    if (!current || !m_selectedPane)
        return std::nullopt;
    for (const Pane& pane : current->panes) {
        if (pane.id == *m_selectedPane)
            return pane;
    }
    return std::nullopt;
}

void LayoutEditorState::rename(const std::string& name)
{
    std::optional<WindowLayout> copy = layout();
    // An unchanged name does not reach the model. Unlike the other edits, a rename passes no
    // title.
    if (!copy || copy->name == name)
        return;
    copy->name = name;
    m_model.update(*copy, std::nullopt);
}

void LayoutEditorState::setApplyOnConnect(bool on)
{
    std::optional<WindowLayout> copy = layout();
    if (!copy)
        return;
    copy->applyOnConnect = on;
    m_model.update(*copy, "Auto-Apply");
}

void LayoutEditorState::save()
{
    if (edited())
        m_model.saveLayout(m_layoutID);
}

void LayoutEditorState::revert()
{
    if (edited())
        m_model.revertLayout(m_layoutID);
}

void LayoutEditorState::apply()
{
    if (canApply())
        m_model.startApply(m_layoutID, false);
}

void LayoutEditorState::undo()
{
    // Refused during a drag: each drag step rebuilds the panes from those at the press and would
    // overwrite what undo brought back.
    if (!m_drag)
        m_model.undo();
}

void LayoutEditorState::redo()
{
    if (!m_drag)
        m_model.redo();
}

// The shared path of the pane setters. The change runs at most once, on the copy, and not at all
// without a layout or a selected pane in it; that is why a setter may move its argument into the
// change.
void LayoutEditorState::editPane(const std::function<void(Pane&)>& change)
{
    std::optional<WindowLayout> copy = layout();
    if (!copy || !m_selectedPane)
        return;
    auto it = std::find_if(copy->panes.begin(), copy->panes.end(), [&](const Pane& p) { return p.id == *m_selectedPane; });
    if (it == copy->panes.end())
        return;
    change(*it);
    m_model.update(*copy, "Edit Pane");
}

void LayoutEditorState::setPaneApp(std::optional<AppRef> app)
{
    editPane([&](Pane& p) {
        // Clearing the app clears its title filter too; switching to another app keeps the filter.
        if (!app)
            p.titleContains.reset();
        p.app = std::move(app);
    });
}

void LayoutEditorState::setPaneTitle(const std::string& text)
{
    // Empty text is stored as no filter, not as an empty string.
    editPane([&](Pane& p) { p.titleContains = text.empty() ? std::nullopt : std::optional(text); });
}

void LayoutEditorState::setPaneLaunch(bool launch)
{
    editPane([&](Pane& p) { p.launch = launch; });
}

void LayoutEditorState::setPaneRect(Side side, double fraction)
{
    // Needed even for the sizes with a lower bound: std::max(fraction, smallestPaneSize) returns
    // NaN when fraction is NaN.
    if (!std::isfinite(fraction))
        return;
    editPane([&](Pane& p) {
        switch (side) {
        case Side::x: p.rect.x = fraction; break;
        case Side::y: p.rect.y = fraction; break;
        case Side::w: p.rect.w = std::max(fraction, smallestPaneSize); break;
        case Side::h: p.rect.h = std::max(fraction, smallestPaneSize); break;
        }
    });
}

void LayoutEditorState::splitPane(bool vertical)
{
    std::optional<WindowLayout> copy = layout();
    // inspectedPane() rules out both no selection and a stale one, so the ID can be dereferenced
    // below.
    if (!copy || !inspectedPane())
        return;
    copy->split(*m_selectedPane, vertical, m_model.uuidSource());
    m_model.update(*copy, "Split Pane");
}

void LayoutEditorState::removePane()
{
    std::optional<WindowLayout> copy = layout();
    if (!copy || !inspectedPane())
        return;
    copy->remove(*m_selectedPane);
    // Dropped before the update, so the selection does not point at the removed pane once the new
    // layout is stored.
    m_selectedPane.reset();
    m_model.update(*copy, "Remove Pane");
}

void LayoutEditorState::setBand(int display, bool vertical, int index, double fraction)
{
    std::optional<WindowLayout> copy = layout();
    if (!copy || !std::isfinite(fraction))
        return;
    copy->setGridBand(display, vertical, index, fraction, smallestPaneSize);
    m_model.update(*copy, vertical ? "Column Width" : "Row Height");
}

void LayoutEditorState::addBand(int display, bool vertical)
{
    std::optional<WindowLayout> copy = layout();
    if (!copy)
        return;
    copy->addGridBand(display, vertical, smallestPaneSize, m_model.uuidSource());
    m_model.update(*copy, vertical ? "Add Column" : "Add Row");
}

void LayoutEditorState::removeBand(int display, bool vertical)
{
    // The selected pane may lie in the band that goes, so the selection is given up whichever band
    // it is in.
    m_selectedPane.reset();
    std::optional<WindowLayout> copy = layout();
    if (!copy)
        return;
    copy->removeGridBand(display, vertical);
    m_model.update(*copy, vertical ? "Remove Column" : "Remove Row");
}

// The result tells only whether the text could be parsed: bad text leaves selection and layout
// alone, while a missing layout still returns true.
bool LayoutEditorState::replaceBands(int display, bool vertical, const std::string& text)
{
    const std::optional<std::vector<double>> fractions = WindowLayout::parseFractions(text);
    if (!fractions)
        return false;
    m_selectedPane.reset();
    if (std::optional<WindowLayout> copy = layout()) {
        copy->setSplit(display, *fractions, vertical, m_model.uuidSource());
        m_model.update(*copy, vertical ? "Set Columns" : "Set Rows");
    }
    return true;
}

bool LayoutEditorState::canRemovePane() const
{
    const std::optional<Pane> pane = inspectedPane();
    const std::optional<WindowLayout> current = layout();
    // Counted per display: with one pane on each of two displays, neither can be removed.
    return pane && current && current->panesOn(pane->display).size() >= 2;
}

void LayoutEditorState::beginEdgeDrag(int display, bool vertical, double edge)
{
    // An earlier drag is dropped first, so if the layout is missing no drag remains and dragEdge()
    // does nothing.
    m_drag.reset();
    const std::optional<WindowLayout> now = layout();
    if (!now)
        return;
    m_drag.emplace(*now, display, vertical, edge);
    m_dragStored = false;
}

void LayoutEditorState::dragEdge(double target)
{
    if (!m_drag || !std::isfinite(target))
        return;
    const std::optional<WindowLayout> now = layout();
    if (!now)
        return;
    const WindowLayout moved = m_drag->moved(*now, target);
    std::optional<std::string> title;
    // Only the first step of a drag carries the title: three moves pass "Drag Edge", nothing,
    // nothing. A press without a move stores nothing.
    if (!m_dragStored)
        title = "Drag Edge";
    m_dragStored = true;
    m_model.update(moved, title);
}

void LayoutEditorState::beginRecording()
{
    m_model.setRecordingLayout(m_layoutID);
    m_model.setRecording(std::nullopt);
}

void LayoutEditorState::record(std::optional<KeyCombo> combo)
{
    // Recording ends before the assignment, whatever was pressed; an empty combo is handed to
    // assign() as well.
    m_model.setRecordingLayout(std::nullopt);
    m_model.assign(combo, ShortcutOwner::layout(m_layoutID));
}

void LayoutEditorState::cancelRecording(AppModel& model, const Uuid& layoutID)
{
    // Ends the recording only if it belongs to this layout, so closing one editor leaves another
    // layout's recording running.
    if (model.recordingLayout() == layoutID)
        model.setRecordingLayout(std::nullopt);
}

// Answers true once per request: the request is cleared as it is taken, and one for another layout
// is left in place.
bool LayoutEditorState::takeRename()
{
    if (m_model.pendingRename() != m_layoutID)
        return false;
    m_model.setPendingRename(std::nullopt);
    return true;
}

void LayoutEditorState::takePendingPaneIndex()
{
    const std::optional<int> index = m_model.pendingPaneIndex();
    if (!index)
        return;
    const std::optional<WindowLayout> current = layout();
    // An index outside the panes, such as 3 with three panes, clears the selection. The request is
    // used up either way, so it cannot act again later.
    if (current && *index >= 0 && static_cast<std::size_t>(*index) < current->panes.size())
        m_selectedPane = current->panes[static_cast<std::size_t>(*index)].id;
    else
        m_selectedPane.reset();
    m_model.setPendingPaneIndex(std::nullopt);
}

std::string undoHelp(const std::optional<std::string>& title)
{
    return title ? "Undo " + *title : "Nothing to undo";
}

std::string redoHelp(const std::optional<std::string>& title)
{
    return title ? "Redo " + *title : "Nothing to redo";
}

} // namespace panefit
