#pragma once

// The About pane: which program and build this is with the tour again, the state of updates
// with a check now, an offered version and the automatic-check switch, what leaves the
// computer, and where the data lives. It keeps no state: it follows the model's update status
// and automatic-check setting, and acts only through the model and the desktop seam.
//
//   +- PANEFIT ------------------------------------- v0.1.0 (1) · sha -+
//   | [mark 72]  WINDOWS WHERE YOU WANT THEM / sentence / buttons      |
//   +- UPDATES --------------------------------------------------------+
//   | [icon] first line / second line ................... [CHECK NOW]  |
//   +- WHAT LEAVES THIS COMPUTER / YOUR DATA --------------------------+
//                                                       by Marrowkit ↗

#include "ui/settings/settings_environment.h"

#include <QWidget>

#include <vector>

namespace panefit {

class CardList;
class SymbolIcon;

namespace ui {
class BoardButton;
class BoardLink;
class BoardSwitch;
class KitLabel;
class Sheet;
class SheetRule;
} // namespace ui

class AboutPane final : public QWidget {
    Q_OBJECT
public:
    AboutPane(SettingsEnvironment& env, QWidget* parent = nullptr);
    ~AboutPane() override;

private:
    void buildIdentity(CardList* cards);
    void buildUpdates(CardList* cards);
    void buildPrivacy(CardList* cards);
    void buildData(CardList* cards);
    void buildMaker(CardList* cards);
    void showUpdates();

    SettingsEnvironment& m_env;
    SymbolIcon* m_statusIcon;
    ui::KitLabel* m_statusFirst;
    ui::KitLabel* m_statusSecond;
    ui::BoardButton* m_checkNow;
    QWidget* m_offer;
    ui::KitLabel* m_offerText;
    ui::BoardLink* m_releaseNotes;
    ui::BoardButton* m_install;
    // Where an offered version is, in place of Install on a copy that cannot update itself.
    ui::BoardLink* m_offerPlace;
    ui::KitLabel* m_installKind;
    QWidget* m_automatic;
    ui::BoardSwitch* m_automaticSwitch;
    std::vector<Subscription> m_subscriptions;
};

} // namespace panefit
