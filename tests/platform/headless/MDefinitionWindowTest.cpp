#include "tests/gui/DefinitionTestSupport.h"
#include "tests/platform/headless/HeadlessFixture.h"

#include "gui/core/MWindow.h"

namespace F = MControlFlags;
namespace F2 = MControlFlags2;

namespace {

/// A window built from a definition, made a platform window and shown.
class DefinitionWindow : public HeadlessFixture
{
protected:
    MControl& Build(const std::string& xml)
    {
        windows.push_back(std::make_unique<MWindow>(module.GetDesktop(), "window"));
        MControl& w = *windows.back();
        w.LoadDefinition(*Definition(xml));
        w.MakeWindow();
        w.Show();
        return w;
    }
    /// The descendant with the id (depth first); fails the test when none.
    static MControl& Find(MControl& root, const char* id)
    {
        if (MControl* found = Search(root, id))
            return *found;
        ADD_FAILURE() << "no control " << id;
        return root;
    }
    static MControl* Search(MControl& root, const char* id)
    {
        for (MControl* c : root.Children) {
            if (c->ID.GetSTDString() == id)
                return c;
            if (MControl* below = Search(*c, id))
                return below;
        }
        return nullptr;
    }
};

const char* const kNestedLayouts = R"(
<window id="Main" movetoscreencenter="0" posx="40" posy="30">
  <top>
    <panel id="head" minclientsizey="20" layoutratioy="0"/>
  </top>
  <left>
    <container id="side" minclientsizex="50" minclientsizey="60" layoutratiox="0"/>
  </left>
  <panel id="body" clientlayout="1">
    <vertical>
      <control id="a" minclientsizex="120" minclientsizey="30" layoutratioy="0"/>
      <display id="b" minclientsizex="80" minclientsizey="40"/>
    </vertical>
  </panel>
</window>)";

} // namespace

TEST_F(DefinitionWindow, NestedLayoutsPlaceTheirControls)
{
    MControl& w = Build(kNestedLayouts);
    EXPECT_EQ(w.ID.GetSTDString(), "Main");
    // Nothing in it can grow, so the window takes its minimal size: the top strip (20 and 4 of
    // layout space), then the left column (50 and 4) beside the client panel, whose column
    // needs 120 + 4 across and 30 + 4 + 40 down.
    EXPECT_TRUE(Placed(w, 40, 30, 178, 98));
    EXPECT_TRUE(Placed(Find(w, "head"), 0, 0, 178, 20));
    EXPECT_TRUE(Placed(Find(w, "side"), 0, 24, 50, 74));
    EXPECT_TRUE(Placed(Find(w, "body"), 54, 24, 124, 74));
    EXPECT_TRUE(Placed(Find(w, "a"), 0, 0, 124, 30));
    EXPECT_TRUE(Placed(Find(w, "b"), 0, 34, 124, 40));
    EXPECT_EQ(Find(w, "b").AbsolutePosition, (MVector2DT<int>{54, 58}));
}
