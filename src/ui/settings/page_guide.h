#pragma once

// The page guide: a card over the settings window that names the pane on show, repeats its
// subtitle, lists a few instructions for it, links to related panes and closes with Done
// (Escape). A link switches the window to its pane and closes the guide.
//
//   +----------------------------------------------+   550 wide, on the ground
//   | 28  [mark] TITLE                          28 |   28 on every side, 20 between items
//   |     subtitle                                 |
//   |     -  instruction, wrapping                 |   the dash 6 x 1, 8 below the line top
//   |     Related  Links                           |   14 between links
//   |                                     [DONE]   |
//   +----------------------------------------------+

#include "model/settings_pane.h"

#include <QWidget>

#include <functional>

namespace panefit {

namespace ui {
class BoardButton;
class BoardLink;
} // namespace ui

class PageGuide final : public QWidget {
    Q_OBJECT
public:
    // `navigate` switches the window to a pane; `done` closes the guide.
    PageGuide(SettingsPane pane, std::function<void(SettingsPane)> navigate, std::function<void()> done,
              QWidget* parent = nullptr);

    SettingsPane pane() const { return m_pane; }
    // The related panes' links, in order.
    const std::vector<ui::BoardLink*>& links() const { return m_links; }
    ui::BoardButton* doneButton() const { return m_done; }
    QStringList instructionTexts() const;

    static constexpr int fixedWidth = 550;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SettingsPane m_pane;
    std::vector<ui::BoardLink*> m_links;
    ui::BoardButton* m_done;
};

} // namespace panefit
