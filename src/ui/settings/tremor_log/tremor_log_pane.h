#pragma once

// The Redoza Red pane: the activity log's newest entries, one card per local day (newest first)
// with the day's tally, a row per entry: time, icon, what was done, the application, the window
// and the final size, or the reason a move was refused; a move that did not land where it was
// sent says why on a second line. An empty log shows an empty state. It reads the log when it
// appears and otherwise follows the model's activity list; it never writes the log.
//
//   +- TUE MAR 4 --------------------------------- 3 moves, 1 refused -+
//   | 2:30 PM  [] Left Half   Terminal  ~/src — bash ...  756×949 on X |   11 between items
//   | 2:25 PM  [] Left Half   Calculator  Calculator ...  365×508 on X |
//   |             kept its minimum size 365×508                        |   2 below the first line
//   +------------------------------------------------------------------+

#include "ui/settings/date_pattern.h"
#include "ui/settings/settings_environment.h"

#include <QWidget>

#include <vector>

namespace panefit {

class CardList;

class TremorLogPane final : public QWidget {
    Q_OBJECT
public:
    TremorLogPane(SettingsEnvironment& env, QWidget* parent = nullptr);
    ~TremorLogPane() override;

    // The list of cards, or nothing while the empty state shows.
    CardList* list() const { return m_list; }
    QWidget* emptyState() const { return m_empty; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    QWidget* row(const ActivityEntry& entry, QWidget* parent) const;

    SettingsEnvironment& m_env;
    DatePattern m_time;
    DatePattern m_day;
    CardList* m_list = nullptr;
    QWidget* m_empty = nullptr;
    bool m_loaded = false;
    std::vector<Subscription> m_subscriptions;
};

} // namespace panefit
