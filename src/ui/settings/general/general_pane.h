#pragma once

// The General pane: permission, other window managers, appearance, tiling and the program's
// start-up and presence, one card each. Trust, the other window managers and the login item
// change outside Panefit, so the pane reads them when it appears and every second while it is
// on show, and not otherwise.
//
//   +- PERMISSION -----------------------------------------+
//   | [icon] title / detail ............... [OPEN SETTINGS] |   11 between items
//   +------------------------------------------------------+
//   +- ALSO RUNNING (only while one runs) -----------------+
//   +- APPEARANCE / TILING / APP --------------------------+   26 either side, 16 between cards

#include "ui/settings/settings_environment.h"

#include <QWidget>

#include <vector>

namespace panefit {

class CardList;
class SymbolIcon;

namespace ui {
class BoardButton;
class BoardSegmented;
class BoardSlider;
class BoardSwitch;
class KitLabel;
class Sheet;
} // namespace ui

class GeneralPane final : public QWidget {
    Q_OBJECT
public:
    GeneralPane(SettingsEnvironment& env, QWidget* parent = nullptr);
    ~GeneralPane() override;

    // The interval of the refresh while the pane is shown.
    static constexpr Duration pollInterval = std::chrono::seconds(1);

    // Reads trust, the other window managers and the login item, and brings the setting in line
    // with the login item.
    void refresh();
    bool isPolling() const { return m_polling != nullptr; }
    LoginItemState loginStatus() const { return m_loginStatus; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildPermission(CardList* cards);
    void buildCompetitorCard(CardList* cards);
    void buildAppearance(CardList* cards);
    void buildTiling(CardList* cards);
    void buildApp(CardList* cards);

    void readLoginItem();
    void showPermission();
    void showCompetitors();
    void showSettings();
    void showLoginNote();
    void showApproval();
    void writeSettings(const std::function<void(Settings&)>& change);
    void startPolling();
    void armPoll();
    void stopPolling();

    SettingsEnvironment& m_env;
    CardList* m_list;
    LoginItemState m_loginStatus = LoginItemState::notFound;
    std::shared_ptr<ScheduledCall> m_polling;

    SymbolIcon* m_permissionIcon;
    ui::KitLabel* m_permissionTitle;
    ui::KitLabel* m_permissionDetail;
    ui::BoardButton* m_permissionButton;

    ui::Sheet* m_competitorCard;
    // What the rows show now: a row's name and whether it offers the Rectangle keys.
    std::vector<std::pair<std::string, bool>> m_competitorRows;
    std::vector<QWidget*> m_competitorWidgets;

    ui::BoardSegmented* m_appearance;
    ui::BoardSlider* m_gap;
    ui::KitLabel* m_gapValue;
    ui::BoardSwitch* m_cycling;
    ui::BoardSlider* m_sizeStep;
    ui::KitLabel* m_sizeStepValue;
    ui::BoardSwitch* m_launchAtLogin;
    ui::KitLabel* m_launchHint;
    QWidget* m_approval;
    ui::BoardSwitch* m_showInDock;
    ui::BoardSwitch* m_showMenuBarIcon;
    std::vector<Subscription> m_subscriptions;
};

} // namespace panefit
