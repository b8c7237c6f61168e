// The X server every desktop test starts: a display of its own that real clients reach, that keeps
// a client still setting up its connection while others come and go, and that goes with its
// owner, socket file and all.
#include "tests/platform/XvfbServer.h"
#include "tests/support/TestSpawn.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// What xdotool, a client we did not write, makes of the display: its size, or empty when it
// reaches no server there.
std::string ScreenSizeSeenOn(const std::string& display)
{
    int status = -1;
    const std::string size = CaptureTestChild({"env", "DISPLAY=" + display, "xdotool", "getdisplaygeometry"},
                                              xvfbserver::GuardMilliseconds(), &status);
    return status == 0 ? size : std::string();
}

bool HaveXvfbAndXdotool()
{
    return std::system("command -v Xvfb xdotool >/dev/null") == 0;
}

TEST(XvfbServer, ServersBesideEachOtherEachHaveADisplayThatGoesWithThem)
{
    if (!HaveXvfbAndXdotool())
        GTEST_SKIP() << "Xvfb or xdotool is missing";
    XvfbServer first;
    XvfbServer second;
    ASSERT_TRUE(first.IsRunning());
    ASSERT_TRUE(second.IsRunning());
    EXPECT_NE(first.GetDisplay(), second.GetDisplay());
    EXPECT_EQ(ScreenSizeSeenOn(first.GetDisplay()), "1280 1024\n");
    EXPECT_EQ(ScreenSizeSeenOn(second.GetDisplay()), "1280 1024\n");

    // Its socket file goes with it, nothing left for the next server on the number to trip
    // over. Tests beside this one may start a server on the freed number at once: the file then
    // there is that server's, another file.
    const std::string socket = "/tmp/.X11-unix/X" + first.GetDisplay().substr(1);
    struct stat before
    {};
    ASSERT_EQ(stat(socket.c_str(), &before), 0);
    first.Stop();
    EXPECT_FALSE(first.IsRunning());
    struct stat after
    {};
    EXPECT_TRUE(stat(socket.c_str(), &after) != 0 || after.st_ino != before.st_ino ||
                after.st_ctim.tv_sec != before.st_ctim.tv_sec ||
                after.st_ctim.tv_nsec != before.st_ctim.tv_nsec);
    EXPECT_EQ(ScreenSizeSeenOn(second.GetDisplay()), "1280 1024\n");
}

// A program that connects while the test's own xdotool runs come and go, its connection set up
// a moment late as under load: a server that reset once its last client went dropped it, and the
// program found no display.
TEST(XvfbServer, AClientStillSettingUpIsKeptWhileAnotherComesAndGoes)
{
    if (!HaveXvfbAndXdotool())
        GTEST_SKIP() << "Xvfb or xdotool is missing";
    XvfbServer server;
    ASSERT_TRUE(server.IsRunning());
    const int late = xvfbserver::ConnectToDisplay(server.GetDisplay(), /*socketFile=*/false);
    ASSERT_GE(late, 0);
    EXPECT_EQ(ScreenSizeSeenOn(server.GetDisplay()), "1280 1024\n");
    EXPECT_TRUE(xvfbserver::SetsUpConnection(late));
    close(late);
}

} // namespace
