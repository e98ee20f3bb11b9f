/*
 * Compares the lists, icons and single references an AppCatalog gives with the applications put on
 * the fixture's desktop. Each test adds its applications first and asks the catalog afterwards.
 * Running applications, installed ones and entries picked by path come through separate calls, and
 * the installed list has the extra rule that its first reading stays in force.
 */
#include "model/app_catalog.h"

#include "support/desktop_fixture.h"

#include <gtest/gtest.h>

namespace panefit::testing {
namespace {

using Refs = std::vector<AppRef>;

class AppCatalogTest : public DesktopFixture {
protected:
    // Built before a test body adds its applications, so the catalog has to read the desktop when
    // asked and not in its constructor.
    AppCatalog catalog{desktop, "en_US"};
};

TEST_F(AppCatalogTest, RunningListsRegularApplicationsWithAnIdentifierByName)
{
    desktop.addApplication({.bundleID = "org.example.Zed", .name = "zed"});
    desktop.addApplication({.bundleID = "org.example.safari1", .name = "safari"});
    desktop.addApplication({.bundleID = "org.example.safari2", .name = "Safari"}); // equal names keep their order
    desktop.addApplication({.bundleID = "org.example.Unnamed"});                    // named by its identifier
    desktop.addApplication({.name = "plain executable"});                          // no identifier: left out
    desktop.addApplication({.bundleID = "org.example.Panel", .name = "Panel",
                            .activationPolicy = ActivationPolicy::accessory});
    // Regular, identified and named like the listed ones; what sets it apart is the process id,
    // which is the desktop's own.
    desktop.addApplication({.pid = desktop.ownPid(), .bundleID = "org.example.Panefit", .name = "Panefit"});

    // Names sort without regard to case: "org.example.Unnamed", the two safaris as equals, then
    // "zed". By plain character codes "Safari" would come first.
    EXPECT_EQ(catalog.running(), (Refs{{"org.example.Unnamed", "org.example.Unnamed"},
                                       {"org.example.safari1", "safari"},
                                       {"org.example.safari2", "Safari"},
                                       {"org.example.Zed", "zed"}}));
}

TEST_F(AppCatalogTest, InstalledIsReadOnceOnePerIdentifier)
{
    desktop.installApplication({.bundleID = "org.gnome.Terminal", .name = "Terminal", .icon = "utilities-terminal"});
    desktop.installApplication({.bundleID = "org.gnome.Calculator", .name = "Calculator"});
    const Refs first = catalog.installed();
    EXPECT_EQ(first, (Refs{{"org.gnome.Calculator", "Calculator"}, {"org.gnome.Terminal", "Terminal"}}));

    desktop.installApplication({.bundleID = "org.gnome.Maps", .name = "Maps"});
    EXPECT_EQ(catalog.installed(), first); // applications installed later show after a restart
}

TEST_F(AppCatalogTest, IconsAndPickedEntries)
{
    desktop.installApplication({.bundleID = "org.gnome.Terminal", .name = "Terminal", .icon = "utilities-terminal"});
    // Marked as not listed, yet ref() below still resolves it from the path of its desktop entry.
    desktop.installApplication({.bundleID = "org.example.Tool", .name = "Tool",
                                .location = "/opt/tool/tool.desktop", .listed = false});

    EXPECT_EQ(catalog.icon(AppRef{"org.gnome.Terminal", "Terminal"}), "utilities-terminal");
    EXPECT_EQ(catalog.icon(AppRef{"org.example.Missing", "Missing"}), std::nullopt);
    EXPECT_EQ(catalog.icon(std::nullopt), std::nullopt);

    EXPECT_EQ(catalog.ref("/opt/tool/tool.desktop"), (AppRef{"org.example.Tool", "Tool"}));
    EXPECT_EQ(catalog.ref("/nowhere/nothing.desktop"), std::nullopt);
}

} // namespace
} // namespace panefit::testing
