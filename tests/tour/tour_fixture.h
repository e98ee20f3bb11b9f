#pragma once

// A model on the simulated desk, offscreen and on virtual time, with the tour's environment:
// links and permission requests are counted, nothing leaves the test.

#include "model/model_fixture.h"
#include "ui/tour/onboarding_view.h"

#include <QApplication>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

namespace panefit::testing {

class CountingDesktop final : public ui::DesktopServices {
public:
    void openUrl(const QUrl&) override { ++opened; }
    void showFile(const QString&) override { ++opened; }
    void openOwnLink(const QString& link) override { ownLinks.push_back(link); }
    int opened = 0;
    QStringList ownLinks;
};

class TourFixture : public ModelFixture {
protected:
    void SetUp() override
    {
        addLaptop();
        desktop.setTrusted(true);
        makeModel();
        env = std::make_unique<TourEnvironment>(
            TourEnvironment{*model, time, links, [this] { ++permissionAsked; }, "Accessibility", {}});
        forget();
    }
    void TearDown() override { env.reset(); }

    std::unique_ptr<TourEnvironment> env;

    // An application of one of the known window managers.
    Pid run(const std::string& bundleID, const std::string& name)
    {
        return desktop.addApplication({.bundleID = bundleID, .name = name});
    }
    void quitAll(const std::string& bundleID)
    {
        for (Pid pid : desktop.pidsOf(bundleID))
            desktop.quitApplication(pid);
    }

    // One poll later, with the model's notices delivered to the views.
    void nextPoll()
    {
        time.advance(OnboardingView::pollInterval);
        settle();
    }
    static void settle()
    {
        QApplication::processEvents();
        QApplication::processEvents();
        // Widgets let go with deleteLater() go too.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void writeSettings(const std::function<void(Settings&)>& change)
    {
        Settings s = model->settings();
        change(s);
        model->setSettings(s);
        settle();
    }

    template <typename T = QWidget>
    static T* find(const QWidget* root, const QString& name)
    {
        return root->findChild<T*>(name);
    }

    std::shared_ptr<CountingDesktop> links = std::make_shared<CountingDesktop>();
    int permissionAsked = 0;
};

inline const std::string rectangleID = "com.knollsoft.Rectangle";
inline const std::string sizeUpID = "com.irradiatedsoftware.SizeUp";

} // namespace panefit::testing
