#pragma once

// The whole content of the welcome-tour window, 640 x 540 (less on a screen without that room,
// where the page scrolls): a dark masthead naming the page, one page at a time on a drafting
// grid, a hairline, and a footer with a step dot per page and the navigation buttons. When it
// first comes on screen it reads the permission and the other window managers, fixes its pages
// (four, or five while another window manager runs) and its start page; then it reads both again
// every second while it is shown, and the pages follow what they read. It ends only through
// `finish`: true from "Open Settings", false from "Done", Escape and Ctrl+period. It never closes
// its window itself.

#include "ui/tour/tour_environment.h"
#include "ui/tour/tour_page.h"

#include <QWidget>

class QScrollArea;

#include <functional>
#include <vector>

namespace panefit {

namespace ui {
class BoardButton;
class ModelBridge;
} // namespace ui

class TourMasthead;
class TourStepDot;

class OnboardingView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 640;
    static constexpr int height = 540;
    static constexpr Duration pollInterval = std::chrono::seconds(1);

    OnboardingView(TourEnvironment& env, int startPage, std::function<void(bool)> finish, QWidget* parent = nullptr);
    ~OnboardingView() override;

    // Fixed when the view first came on screen; empty before.
    const std::vector<TourPage>& pages() const { return m_pages; }
    int index() const { return m_index; }
    // The page on show: the welcome page before the view came on screen.
    TourPage page() const;
    QWidget* pageWidget() const { return m_page; }
    // The page scrolls inside it when the window is shorter than the tour's own size.
    QScrollArea* pageScroll() const { return m_pageScroll; }
    bool isPolling() const { return !m_poll.isCancelled() && m_polling; }

    // Navigation, as the footer's controls do it.
    void goTo(int index);
    void next();
    void back();

    ui::BoardButton* primaryButton() const { return m_primary; }
    ui::BoardButton* backButton() const { return m_back; }
    ui::BoardButton* doneButton() const { return m_done; }
    const std::vector<TourStepDot*>& dots() const { return m_dots; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Tab and Shift+Tab go in reading order: the page, then the footer from Back to the primary
    // button, the step dots where they stand between them, whichever page is built.
    bool focusNextPrevChild(bool next) override;

private:
    void cameOnScreen();
    void refresh();
    void schedulePoll();
    void stopPoll();
    void showPage();
    void updateFooter();
    bool pageReads(ModelField field) const;

    TourEnvironment& m_env;
    int m_startPage;
    std::function<void(bool)> m_finish;
    std::vector<TourPage> m_pages;
    int m_index = 0;
    bool m_cameOnScreen = false;
    bool m_polling = false;
    ScheduledCall m_poll;

    TourMasthead* m_masthead;
    QWidget* m_pageArea;
    QScrollArea* m_pageScroll;
    QWidget* m_page = nullptr;
    QWidget* m_dotRow;
    std::vector<TourStepDot*> m_dots;
    ui::BoardButton* m_back;
    ui::BoardButton* m_done;
    ui::BoardButton* m_primary;
    ui::ModelBridge* m_bridge;
};

} // namespace panefit
