// The main window's options: Escape does not close it, and its saved state is only its place.
#include "gui/core/MControl.h"
#include "gui/core/MSystemEventParams.h"
#include "installer/catalogue/Vantreel.h"
#include "platform/headless/MWindowSystemHeadless.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/installer/TestInstaller.h"

#include <gtest/gtest.h>

TEST(MainWindow, EscapeLeavesItOpenAndItsStateSavesNoControls)
{
    GuiTestModule gui;
    auto owned = std::make_unique<MWindowSystemHeadless>();
    MWindowSystemHeadless* system = owned.get();
    MWindows root(std::move(owned));
    Vantreel vantreel(Utf8(FreshFolder("-settings")));
    vantreel.CreateMainWindow(gui.Desktop());
    MControl& window = *vantreel.GetMainWindow();
    window.Show();
    window.Activate();
    system->PressKey(MKeyCode::Escape);
    EXPECT_TRUE(window.HasFlag(MControlFlags::HasSystemWindow));
    EXPECT_TRUE(window.HasFlag(MControlFlags::Visible));
    EXPECT_EQ(window.CaptionButtons, 11);
    EXPECT_FALSE(window.HasFlag2(MControlFlags2::SaveSubControlState));
}
