#pragma once

// One placement on the Shortcuts pane: its icon, title and size, a "Not working" line while its
// hot key is refused, and its recorder. The row keeps no state: it reads the model, and
// beginning, recording and cancelling go through it.
//
//   [icon] Title  1/2 × 1 ................................ [ recorder ]   11 between items
//          Not working: another program is using these keys.

#include "engine/placement.h"
#include "ui/settings/settings_environment.h"

#include <QWidget>

namespace panefit {

class ShortcutRecorder;

namespace ui {
class KitLabel;
} // namespace ui

class ShortcutRow final : public QWidget {
    Q_OBJECT
public:
    ShortcutRow(SettingsEnvironment& env, Placement placement, QWidget* parent = nullptr);

    Placement placement() const { return m_placement; }
    ShortcutRecorder* recorder() const { return m_recorder; }
    ui::KitLabel* sizeText() const { return m_size; }
    ui::KitLabel* notWorking() const { return m_notWorking; }

    // Reads the model again: the combination, whether this row records, whether it works.
    void refresh();

    // "1/2 × 1" for a placement with a region; empty for the others.
    static QString sizeTextOf(Placement placement);
    // The "Not working" line, as every list of shortcuts marks a refused one.
    static ui::KitLabel* notWorkingLine(QWidget* parent);

private:
    void record(std::optional<KeyCombo> combo);

    AppModel& m_model;
    Placement m_placement;
    ui::KitLabel* m_size = nullptr;
    ui::KitLabel* m_notWorking;
    ShortcutRecorder* m_recorder;
};

} // namespace panefit
