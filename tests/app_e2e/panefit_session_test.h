#pragma once

// The base of the tests that run the real panefit program: a private home with its runtime and
// data folders, a private X server with openbox, a probe on it, and the Panefit processes the test
// starts. Everything goes in reverse order at the end, the programs before the server.

#include "e2e/x_session.h"
#include "panefit_process.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include <sys/stat.h>

namespace panefit::e2e {

class PanefitSessionTest : public ::testing::Test {
protected:
    testing::TempHome home;
    std::filesystem::path runtime = home.path() / "run";
    std::filesystem::path dataFolder = home.dataHome() / "Panefit";
    std::unique_ptr<XSession> session;
    std::unique_ptr<Probe> probe;
    std::unique_ptr<PanefitProcesses> panefit;

    // Call from SetUp (through ASSERT_NO_FATAL_FAILURE).
    void startSession(int rootWidth, int rootHeight, const std::vector<MonitorSpec>& monitors)
    {
        std::filesystem::create_directories(runtime);
        ::chmod(runtime.c_str(), 0700);
        session = std::make_unique<XSession>(home.path() / "x", rootWidth, rootHeight, monitors);
        ASSERT_EQ(session->error(), "");
        probe = std::make_unique<Probe>(session->display());
        ASSERT_TRUE(probe->ok());
        panefit = std::make_unique<PanefitProcesses>(home.path() / "logs");
    }
    // Settings on disk that say the tour was taken, so no window shows at start.
    void finishTour()
    {
        std::filesystem::create_directories(dataFolder);
        std::ofstream(dataFolder / "settings.json") << R"({"onboardingCompleted": true})";
    }
    void TearDown() override
    {
        panefit.reset(); // before the X server goes
        probe.reset();
        session.reset();
    }
};

} // namespace panefit::e2e
