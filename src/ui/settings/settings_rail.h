#pragma once

// The dark rail on the leading side of the settings window: the product's mark, name and
// version, one row per pane (the selected one on the accent), and at its foot the application's
// one-line status. It is dark in both appearances and exactly 214 wide; a long status wraps.
//
//   | 18  [mark] PANEFIT                  18 |   34 above the head, 14 below, 9 between lines
//   |     v0.1.0                             |
//   | 18  [sym] General ................. 18 |   a row: 8 above and below, 10 between parts
//   |     ...                                |
//   | 18  ------------------------------- 18 |   foot: 10 above, 16 below, 10 between lines
//   |     (o) Ready                          |
//   |     No account. No telemetry.          |

#include "model/settings_pane.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <map>
#include <string>

class QLabel;

namespace panefit {

class AppModel;

// One pane's row: its symbol and title, on the accent when selected.
class RailRow final : public QAbstractButton {
    Q_OBJECT
public:
    RailRow(SettingsPane pane, QWidget* parent = nullptr);

    SettingsPane pane() const { return m_pane; }
    void setSelected(bool selected);
    bool isSelected() const { return isChecked(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // A click asks for the pane; the window decides what is selected.
    void nextCheckState() override {}

private:
    SettingsPane m_pane;
};

class SettingsRail final : public QWidget {
    Q_OBJECT
public:
    SettingsRail(AppModel& model, const std::string& version, QWidget* parent = nullptr);

    // A click on a row.
    std::function<void(SettingsPane)> onSelect;

    void setSelected(SettingsPane pane);
    RailRow* row(SettingsPane pane) const { return m_rows.at(pane); }
    // Reads the model's status again.
    void refreshStatus();
    QString statusText() const;
    bool statusReady() const { return m_ready; }

    static constexpr int fixedWidth = 214;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppModel& m_model;
    std::map<SettingsPane, RailRow*> m_rows;
    QWidget* m_dot;
    QLabel* m_status;
    bool m_ready = false;
};

} // namespace panefit
