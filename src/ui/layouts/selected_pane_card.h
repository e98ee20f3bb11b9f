#pragma once

// The "Selected Pane" card of the layout editor: the pane's application, its window-title rule,
// whether its application is opened when not running, its rectangle as four percents, and
// buttons that split it across or down or remove it. Every change goes through the editor's
// state as one undo step; the editor refreshes the card from the layout afterwards, in place.

#include "engine/window_layout.h"
#include "ui/kit/sheet.h"

namespace panefit {
class AppModel;
class LayoutEditorState;
class Scheduler;
} // namespace panefit

namespace panefit::ui {

class AppIconCache;
class AppPicker;
class BoardButton;
class BoardField;
class BoardSwitch;
class KitLabel;
class PercentField;

class PaneInspector final : public Sheet {
    Q_OBJECT
public:
    // `state`, `model`, `scheduler` and `icons` (the editor's icon cache) outlive the card.
    PaneInspector(LayoutEditorState& state, AppModel& model, Scheduler& scheduler, AppIconCache& icons,
                  QWidget* parent = nullptr);

    void refresh(const Pane& pane, bool canRemove);

    AppPicker* picker() const { return m_app; }
    BoardField* titleField() const { return m_title; }
    BoardSwitch* launchSwitch() const { return m_launch; }
    PercentField* field(int side) const { return m_fields[side]; } // x, y, w, h
    BoardButton* splitAcrossButton() const { return m_splitAcross; }
    BoardButton* splitDownButton() const { return m_splitDown; }
    BoardButton* removeButton() const { return m_remove; }

signals:
    // The pane was removed: the editor hides the card.
    void removed();

private:
    LayoutEditorState& m_state;
    AppPicker* m_app;
    BoardField* m_title;
    BoardSwitch* m_launch;
    PercentField* m_fields[4];
    BoardButton* m_splitAcross;
    BoardButton* m_splitDown;
    BoardButton* m_remove;
};

} // namespace panefit::ui
