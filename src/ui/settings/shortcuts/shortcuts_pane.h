#pragma once

// The Shortcuts pane: preset chips and a hint on how recording works, then one card per
// placement group with a row per placement. The pane keeps no state of its own; it follows the
// model and changes it only through the model's operations.
//
//   PRESET [SIZEUP] [RECTANGLE] [CUSTOM] .......... hint     (stacked when the width is short)
//   +- HALVES ---------------------------- 4 placements -+
//   | rows, a rule between them                          |
//   +----------------------------------------------------+   26 either side, 16 between cards

#include "ui/settings/settings_environment.h"

#include <QWidget>

#include <map>
#include <vector>

class QScrollArea;

namespace panefit {

class ShortcutRow;

namespace ui {
class BoardChip;
class KeySentence;
class KitLabel;
class ScrollFade;
} // namespace ui

class ShortcutsPane final : public QWidget {
    Q_OBJECT
public:
    ShortcutsPane(SettingsEnvironment& env, QWidget* parent = nullptr);
    ~ShortcutsPane() override;

    ShortcutRow* row(Placement placement) const { return m_rows.at(placement); }
    // The chips as shown: "SizeUp", "Rectangle" and, when offered, "Custom".
    std::vector<ui::BoardChip*> chips() const;
    // The chip titled "SizeUp", "Rectangle" or "Custom"; nothing when it is not shown.
    ui::BoardChip* chip(const QString& title) const;
    // Whether the hint shows the recording sentence.
    bool hintShowsRecording() const;
    // Whether the hint stands below the chips.
    bool headerStacked() const { return m_stacked; }
    QScrollArea* list() const { return m_list; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshChips();
    void refreshHint();
    void refreshRows();
    void placeHeader();

    SettingsEnvironment& m_env;
    QWidget* m_header;
    QWidget* m_chipRow;
    std::vector<ui::BoardChip*> m_chips;
    ui::KitLabel* m_idleHint;
    ui::KeySentence* m_recordingHint;
    bool m_stacked = false;
    QScrollArea* m_list;
    std::map<Placement, ShortcutRow*> m_rows;
    std::vector<Subscription> m_subscriptions;
};

} // namespace panefit
