#pragma once

// The detail area of the Layouts pane while a layout is selected: the editor of one layout. Its
// header names the layout and holds undo and redo, "Not saved" with Revert and Save while the
// layout differs from its saved version, Apply, and a warning when the layout was made for other
// displays. Below a rule, a scrolling column holds the "This Layout" card (shortcut and
// auto-apply), the room for the display cards and the pane inspector, and the report of this
// layout's last apply.
//
// Refreshed in place from the model: a notice updates the widgets that exist and creates or
// removes only what came or went; nothing that may hold focus is recreated, and the name is
// written into its field only when it differs. The pane keeps one editor while its selection
// moves between layouts and hands it the new layout with showLayout().

#include "engine/uuid.h"
#include "model/layout_editor_state.h"
#include "model/model_field.h"
#include "ui/layouts/app_icon_cache.h"
#include "ui/layouts/layouts_environment.h"

#include <QWidget>

#include <vector>

class QLabel;
class QScrollArea;
class QShortcut;
class QVBoxLayout;

namespace panefit {
class AppModel;
class ShortcutRecorder;
} // namespace panefit

namespace panefit::ui {

class ApplyReport;
class BoardButton;
class BoardSwitch;
class DisplayCard;
class PaneInspector;
class KitLabel;
class LayoutNameBox;
class ModelBridge;
class ScrollFade;
class SettingRow;
class Sheet;
class UndoButtons;

class LayoutEditor final : public QWidget {
    Q_OBJECT
public:
    LayoutEditor(const LayoutsEnvironment& env, ModelBridge& bridge, const Uuid& layoutID, QWidget* parent = nullptr);
    ~LayoutEditor() override;

    // Shows another layout (the selected pane is cleared) and refreshes.
    void showLayout(const Uuid& layoutID);
    const LayoutEditorState& state() const { return m_state; }
    LayoutEditorState& state() { return m_state; }

    // Brings every widget up to the model.
    void refresh();

    // For tests and the gallery.
    LayoutNameBox* nameBox() const { return m_name; }
    BoardButton* applyButton() const { return m_apply; }
    BoardButton* saveButton() const { return m_save; }
    BoardButton* revertButton() const { return m_revert; }
    KitLabel* notSavedLabel() const { return m_notSaved; }
    UndoButtons* undoButtons() const { return m_undo; }
    BoardSwitch* autoApplySwitch() const { return m_autoApply; }
    ShortcutRecorder* recorder() const { return m_recorder; }
    SettingRow* shortcutRow() const { return m_shortcutRow; }
    QWidget* madeForLine() const { return m_madeFor; }
    Sheet* layoutCard() const { return m_layoutCard; }
    ApplyReport* report() const { return m_report; }
    QScrollArea* scrollArea() const { return m_scroll; }
    // Where the display cards and the pane inspector stand, between "This Layout" and the report.
    QVBoxLayout* panesColumn() const { return m_panesColumn; }
    // One card per display the layout was made for, in its order.
    const std::vector<DisplayCard*>& displayCards() const { return m_cards; }
    // The card of the selected pane; hidden while none is selected (nothing until the layout
    // was first shown).
    PaneInspector* inspector() const { return m_inspector; }
    AppIconCache& icons() { return m_icons; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildColumn();
    void changed(ModelField field);
    void takeRename();
    void wireRecorderCancel();
    void refreshCards(const WindowLayout& layout);
    // Shows the selected pane's card and opens its application picker.
    void pickApp();

    LayoutsEnvironment m_env;
    LayoutEditorState m_state;
    // One cache of the applications' icons for the display pictures and the application picker.
    AppIconCache m_icons;
    bool m_shown = false;

    QWidget* m_header = nullptr;
    UndoButtons* m_undo = nullptr;
    KitLabel* m_notSaved = nullptr;
    BoardButton* m_revert = nullptr;
    BoardButton* m_save = nullptr;
    QShortcut* m_saveKey = nullptr;
    LayoutNameBox* m_name = nullptr;
    BoardButton* m_apply = nullptr;
    QWidget* m_madeFor = nullptr;
    KitLabel* m_madeForText = nullptr;
    QScrollArea* m_scroll = nullptr;
    ScrollFade* m_fade = nullptr;
    Sheet* m_layoutCard = nullptr;
    SettingRow* m_shortcutRow = nullptr;
    ShortcutRecorder* m_recorder = nullptr;
    BoardSwitch* m_autoApply = nullptr;
    QVBoxLayout* m_panesColumn = nullptr;
    std::vector<DisplayCard*> m_cards;
    PaneInspector* m_inspector = nullptr;
    ApplyReport* m_report = nullptr;
};

} // namespace panefit::ui
