// Links and options joined to the whole shell: they reach the placement road, the settings
// window and the tour through the delegate, and only once the launch has finished.

#include "app/shell_fixture.h"

#include <gmock/gmock.h>

namespace panefit::testing {
namespace {

using ::testing::ElementsAre;

class LinksGlueTest : public ShellFixture {
protected:
    void SetUp() override
    {
        standardDesk();
        writeSettings(finishedOnboarding());
        editor = addFrontApp("org.gnome.TextEditor", "Text Editor", {200, 100, 800, 600}, "notes.txt");
    }
    Rect frame() { return desktop.frameOf(editor.window); }

    AppWindow editor;
};

constexpr Rect leftHalf{0, 33, 756, 949};

TEST_F(LinksGlueTest, ALinkTakesThePlacementRoad)
{
    launch();
    forget();

    delegate->handleLink("panefit://place/leftHalf");
    time.advance(LinkHandler::placeDelay);

    EXPECT_EQ(frame(), leftHalf);
    EXPECT_THAT(events("link"), ElementsAre("panefit://place/leftHalf"));
}

TEST_F(LinksGlueTest, ASettingsLinkOpensThePane)
{
    launch();
    delegate->handleLink("panefit://settings/Shortcuts");
    ASSERT_NE(delegate->settingsWindow(), nullptr);
    EXPECT_TRUE(delegate->settingsWindow()->isVisible());
}

TEST_F(LinksGlueTest, OptionsFromTheArgumentCopy)
{
    arguments = {"--place", "leftHalf", "--tour-page", "-2", "--pane", "--reverse"};
    const Rect before = frame();
    launch();

    EXPECT_EQ(delegate->tourStartPage(), -2);
    time.advance(CommandLineOptions::placeDelay - std::chrono::milliseconds(1));
    EXPECT_EQ(frame(), before);
    time.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(frame(), leftHalf);
}

} // namespace
} // namespace panefit::testing
