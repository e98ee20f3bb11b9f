/*
 * Runs Accessibility against the simulated desktop, which fills all three of its constructor's
 * desktop roles. Each test sets the trust state, reset tool or prompt behaviour on that desktop,
 * calls Accessibility, then reads back the recorded tool calls, request counts and diagnostics. A
 * fresh fixture starts out trusted, so a test that expects a reset must withdraw trust first.
 */
#include "engine/accessibility.h"

#include "support/desktop_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace panefit {
namespace {

using testing::DesktopFixture;

constexpr const char* identifier = "org.panefit.Panefit";
constexpr const char* resetTool = "/usr/bin/reset-permission";

class AccessibilityTest : public DesktopFixture {
protected:
    AccessibilityTest()
    {
        // Only the fixed argument is configured here; the identifier is appended when the reset
        // runs.
        desktop.setStaleEntryReset(StaleEntryReset{resetTool, {"--forget"}});
        access.onDiagnostic = [this](const std::string& line) { diagnostics.push_back(line); };
    }

    Accessibility access{desktop, desktop, desktop, std::string(identifier)};
    std::vector<std::string> diagnostics;
};

TEST_F(AccessibilityTest, ClearingTheStaleEntryReportsHowTheResetEnded)
{
    struct Row {
        const char* name;
        ToolResult result;
        std::string expected;
    };
    // Messages carry the tool's file name, not its path: /usr/bin/reset-permission is reported as
    // reset-permission. The -1 of a tool that never started is left out of the text.
    const Row rows[] = {
        {"exit 0", {true, 0}, "own row cleared before asking (org.panefit.Panefit, reset-permission exit 0)"},
        {"exit 1", {true, 1}, "own row not cleared before asking (org.panefit.Panefit, reset-permission exit 1)"},
        {"not started", {false, -1}, "own row not cleared before asking (org.panefit.Panefit): could not run reset-permission"},
    };
    desktop.setTrusted(false);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Emptied per row, so the comparison below also proves that one reset reports exactly one
        // line.
        diagnostics.clear();
        desktop.setToolResult(resetTool, row.result);
        access.clearStaleRow();
        EXPECT_EQ(diagnostics, std::vector<std::string>{row.expected});
    }
    // Stops the test here if nothing was recorded, since back() on an empty vector is undefined.
    ASSERT_FALSE(desktop.toolCalls().empty());
    EXPECT_EQ(desktop.toolCalls().back(),
              (sim::ToolCall{resetTool, {"--forget", identifier}}));
}

TEST_F(AccessibilityTest, NothingIsClearedWhileTrustedOrWithoutAnIdentifierOrAList)
{
    // Trusted: no reset, yet the settings still open.
    access.openSettings();
    EXPECT_TRUE(desktop.toolCalls().empty());
    EXPECT_EQ(desktop.settingsOpenCount(), 1);

    desktop.setTrusted(false);
    Accessibility anonymous{desktop, desktop, desktop, std::nullopt};
    // Sends this object's lines to the same vector, so the final emptiness check covers both
    // objects.
    anonymous.onDiagnostic = access.onDiagnostic;
    anonymous.clearStaleRow();
    EXPECT_TRUE(desktop.toolCalls().empty());

    // A platform that keeps no permission list has nothing to reset.
    desktop.setStaleEntryReset(std::nullopt);
    access.clearStaleRow();
    EXPECT_TRUE(desktop.toolCalls().empty());
    EXPECT_TRUE(diagnostics.empty());
}

TEST_F(AccessibilityTest, RequestingTrustClearsFirstOnlyWhenAsked)
{
    desktop.setTrusted(false);
    EXPECT_FALSE(access.requestTrust(false));
    EXPECT_TRUE(desktop.toolCalls().empty());
    EXPECT_EQ(desktop.trustRequestCount(), 1);

    // The entry is cleared while still untrusted, i.e. before the prompt grants the permission.
    desktop.setPromptGrants(true);
    EXPECT_TRUE(access.requestTrust(true));
    // The first request made no call, so this one comes from the second. A reset attempted after
    // the grant would be skipped as trusted, leaving 0.
    EXPECT_EQ(desktop.toolCalls().size(), 1u);
    EXPECT_TRUE(access.isTrusted());
}

TEST_F(AccessibilityTest, OpeningSettingsAsksThenOpensThePane)
{
    desktop.setTrusted(false);
    desktop.setSettingsPaneName("Window Control");
    access.openSettings();
    EXPECT_EQ(desktop.toolCalls().size(), 1u);
    EXPECT_EQ(desktop.trustRequestCount(), 1);
    EXPECT_EQ(desktop.settingsOpenCount(), 1);
    EXPECT_EQ(access.paneName(), "Window Control");

    access.setMessagingTimeout(1.0f);
    // 1.0 is exact in both float and double, so plain equality holds.
    EXPECT_EQ(desktop.messagingTimeout(), 1.0);
}

} // namespace
} // namespace panefit
