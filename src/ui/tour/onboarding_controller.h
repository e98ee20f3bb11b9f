#pragma once

// Owns the welcome-tour window. The shell makes one controller for the life of the process,
// installs `onFinished` once, and before every opening sets `startPage` and calls show(). However
// the tour ends ("Open Settings", "Done", Escape, the window's close button), onboarding is marked
// completed and `onFinished` hears exactly once whether the user went on to the settings.

#include "ui/tour/tour_environment.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace panefit {

class OnboardingView;

class OnboardingController final : public QObject {
    Q_OBJECT
public:
    explicit OnboardingController(TourEnvironment env, QObject* parent = nullptr);
    // Closes an open window without reporting: the process is ending.
    ~OnboardingController() override;

    // Where the next new window starts, as a position in its page list (the view clamps it).
    int startPage = 0;
    // Told once per tour: true when the user chose "Open Settings", false for every other end.
    std::function<void(bool)> onFinished;

    // Opens the tour, or brings the open one to the front unchanged (on its page; startPage is
    // not applied to it). A window that is no longer visible is closed, reported, and replaced.
    void show();

    // The tour window while one is open.
    OnboardingView* window() const;

    static constexpr const char* firstTitle = "Welcome to Panefit";
    static constexpr const char* replayTitle = "Panefit Tour";

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void finish(bool openSettings);
    // The window is closing by itself (its close button, the window manager).
    void windowWillClose();
    void letGo();

    TourEnvironment m_env;
    QPointer<OnboardingView> m_window;
    bool m_finishing = false;
};

} // namespace panefit
