#pragma once

// What the layout editor keeps and decides, without widgets: the layout it shows (by id; its
// value is always the model's), the selected pane, and the editor's own edits and commands:
// name, auto-apply, shortcut, Save, Revert, Apply, Undo and Redo. Every edit is made on a copy
// of the layout and handed whole to the model, which keeps the undo steps and the saved
// version; the header's texts and states are read from the model at each refresh.
//
// Main thread only.

#include "engine/key_combo.h"
#include "engine/layout_engine.h"
#include "engine/uuid.h"
#include "engine/window_layout.h"
#include "model/edge_drag.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace panefit {

class AppModel;

class LayoutEditorState {
public:
    // The model outlives the state.
    LayoutEditorState(AppModel& model, const Uuid& layoutID) : m_model(model), m_layoutID(layoutID) {}

    // ---- The layout shown ----

    const Uuid& layoutID() const { return m_layoutID; }
    // Shows another layout; the selected pane belongs to the one before and is cleared. The
    // same layout again changes nothing.
    void show(const Uuid& layoutID);
    // The layout as the model holds it now; nothing once it is gone.
    std::optional<WindowLayout> layout() const;

    // ---- Header ----

    // Differs from its saved version: the header is tinted and offers "Not saved", Revert, Save.
    bool edited() const;
    // An apply of this layout is running, wherever it was started from.
    bool applying() const;
    // "Applying" while applying, else "Apply".
    std::string applyTitle() const;
    // Not while applying, and only when some pane names an application.
    bool canApply() const;
    // "Made for " + the display names, when the layout was made for displays other than the
    // connected ones (another set, or another count); nothing when they match.
    std::optional<std::string> madeFor() const;

    // ---- "This Layout" card ----

    // "1 pane", "0 panes", "3 panes".
    std::string paneCountText() const;
    // The layout's shortcut was refused at the last registration of the hot keys.
    bool shortcutNotWorking() const;
    bool recordingShortcut() const;

    // ---- Report and inspector ----

    // The results of the last apply when it was an apply of this layout; else nothing.
    std::optional<std::vector<PaneResult>> report() const;
    const std::optional<Uuid>& selectedPane() const { return m_selectedPane; }
    void selectPane(std::optional<Uuid> paneID) { m_selectedPane = paneID; }
    // The selected pane, when it still exists in the layout (it may not, after an undo).
    std::optional<Pane> inspectedPane() const;

    // ---- Edits and commands ----

    // Any text, the empty text included; no undo step, but the layout counts as edited while the
    // name differs from the saved one.
    void rename(const std::string& name);
    // One undo step "Auto-Apply".
    void setApplyOnConnect(bool on);
    // Only while edited, so a key press of Ctrl+S on an unedited layout writes nothing.
    void save();
    void revert();
    // Starts applying the layout as it is now; nothing while it is applying or cannot apply.
    void apply();
    // Both do nothing while an edge is being dragged: the drag's undo step is not finished.
    void undo();
    void redo();

    // ---- The selected pane's inspector ----
    // Each edit is one undo step ("Edit Pane", "Split Pane", "Remove Pane") and does nothing when
    // no pane is selected or the selected one is gone.

    enum class Side { x, y, w, h };
    // The application, or none (which also drops the window-title rule).
    void setPaneApp(std::optional<AppRef> app);
    // The title rule as typed, blanks kept; the empty text removes it.
    void setPaneTitle(const std::string& text);
    void setPaneLaunch(bool launch);
    // One side of the pane's rectangle, as typed; the other three stay. A width or height is at
    // least 0.05 (a smaller tile could not be clicked again); a value that is no finite number
    // changes nothing.
    void setPaneRect(Side side, double fraction);
    void splitPane(bool vertical);
    // Removes the selected pane and clears the selection.
    void removePane();
    // The selected pane shares its display with another pane.
    bool canRemovePane() const;

    // ---- Column and row bands of a display ----
    // Each is one undo step, recorded also when the panes could not change (a band too small to
    // halve, a display that is no longer a grid).

    // "Column Width" or "Row Height": band `index` takes `fraction` (at least 0.05), its partner
    // the rest.
    void setBand(int display, bool vertical, int index, double fraction);
    // "Add Column" or "Add Row": halves the last band into a new one of empty panes.
    void addBand(int display, bool vertical);
    // "Remove Column" or "Remove Row": drops the last band with its panes; clears the selection.
    void removeBand(int display, bool vertical);
    // "Set Columns" or "Set Rows": replaces the display's panes by the typed fractions ("40, 30,
    // 30"). Text that reads as no fraction changes nothing and returns false; else the selection
    // is cleared and true returned.
    bool replaceBands(int display, bool vertical, const std::string& text);

    // ---- Edge drags of the display pictures ----

    // A press on an edge's handle starts a fresh drag (replacing any that did not end).
    void beginEdgeDrag(int display, bool vertical, double edge);
    // The pointer is now where the edge would be at `target`: stores the layout with the edge
    // moved as near as the panes allow. The first move of a drag records the undo step
    // "Drag Edge"; the file is left alone, as for every unsaved edit.
    void dragEdge(double target);
    void endEdgeDrag() { m_drag.reset(); }
    const std::optional<EdgeDrag>& edgeDrag() const { return m_drag; }

    // The shortcut recorder's three actions. Beginning stops a placement being recorded
    // elsewhere; a cancel ends only this layout's own recording.
    void beginRecording();
    void record(std::optional<KeyCombo> combo);
    void cancelRecording() { cancelRecording(m_model, m_layoutID); }
    // The same cancel without an editor: a recorder's deferred cancel may outlive it.
    static void cancelRecording(AppModel& model, const Uuid& layoutID);

    // ---- One-shot requests of the shell ----

    // A rename request for this layout: clears it and returns true, so the view focuses the name
    // (on the next turn). A request for another layout stays for the editor it names.
    bool takeRename();
    // When the editor comes on screen: selects the pane at the requested position (nothing when
    // the position is out of range) and clears the request.
    void takePendingPaneIndex();

private:
    AppModel& m_model;
    Uuid m_layoutID;
    std::optional<Uuid> m_selectedPane;
    void editPane(const std::function<void(Pane&)>& change);

    std::optional<EdgeDrag> m_drag;
    bool m_dragStored = false; // the drag has recorded its undo step
};

// The help of the undo and redo buttons: "Undo " + title, or "Nothing to undo" (and the same
// for redo).
std::string undoHelp(const std::optional<std::string>& title);
std::string redoHelp(const std::optional<std::string>& title);

} // namespace panefit
