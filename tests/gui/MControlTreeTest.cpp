/*
 * Exercises the control tree: how controls join a parent and a window, how child storage, compound
 * IDs and the focus ring follow, and how links to a control disappear when it is deleted or moved.
 * The tests share a window under the test desktop. Controls made with new belong to their parent
 * unless a test deletes them first; those on the stack leave the parent at the end of their scope.
 * The last test turns to change events, both immediate and queued.
 */
#include "gui/core/MControl.h"
#include "gui/core/MRenderer.h"
#include "gui/core/MWindows.h"
#include "gui/layouts/MLayoutCorner.h"
#include "gui/layouts/MLayoutGrid.h"
#include "gui/layouts/MLayoutSide.h"
#include "kernel/MEventProcessor.h"
#include "kernel/MException.h"
#include "tests/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace F = MControlFlags;
namespace F2 = MControlFlags2;

namespace
{
std::string Str(const MStringT<60>& text)
{
    return text.GetSTDString();
}

class ControlTree : public ::testing::Test
{
protected:
    GuiTestModule gui;
    // Declared after gui so that it is destroyed first, while the desktop and module it was built
    // on still exist.
    std::unique_ptr<MControl> window = std::make_unique<MControl>(gui.Desktop(), "Main");
};

// Follows NextInChain from the window until it returns there or meets null. The limit of 100 ends
// the walk if a broken ring loops without passing the window again.
std::vector<MControl*> Ring(MControl& window)
{
    std::vector<MControl*> order;
    MControl* c = &window;
    do {
        order.push_back(c);
        c = c->NextInChain;
    } while (c != nullptr && c != &window && order.size() < 100);
    return order;
}
} // namespace

TEST_F(ControlTree, ControlUnderTheDesktopIsAWindowInNoList)
{
    // The desktop is given as the parent but not kept as one: the window has a null Parent, is its
    // own Window, and does not appear among the desktop's children.
    EXPECT_EQ(window->Parent, nullptr);
    EXPECT_EQ(window->Window, window.get());
    EXPECT_TRUE(window->IsTopLevel());
    EXPECT_EQ(gui.Desktop().Children.GetCount(), 0);
    MControl child(*window, "Child");
    EXPECT_EQ(child.Parent, window.get());
    EXPECT_EQ(child.Window, window.get());
    EXPECT_FALSE(child.IsTopLevel());
    EXPECT_EQ(Str(child.ID), "Child");
}

TEST_F(ControlTree, ChildrenCapacityGrowsByPowersOfTwoAndShrinksOnRemoval)
{
    // Capacity after child n + 1. The third child finds 2 places full and doubles them to 4, the
    // fifth makes 8 and the ninth 16.
    const int expected[] = {1, 2, 4, 4, 8, 8, 8, 8, 16};
    std::vector<MControl*> children;
    for (int n = 0; n < 9; ++n) {
        children.push_back(new MControl(*window, "c"));
        EXPECT_EQ(window->Children.GetCapacity(), expected[n]) << "after child " << n + 1;
    }
    // Deletes from the back until three children are left. They need 4 places, so the capacity
    // falls from 16 to 4; with two left it falls to 2.
    for (int n = 9; n > 3; --n)
        delete children[n - 1];
    EXPECT_EQ(window->Children.GetCount(), 3);
    EXPECT_EQ(window->Children.GetCapacity(), 4);
    delete children[2];
    EXPECT_EQ(window->Children.GetCapacity(), 2);
}

TEST_F(ControlTree, CompoundIdCutsJoinsAndSkipsEmptyIds)
{
    window->ID = "Main";
    MControl panel(*window, "Panel");
    MControl knob(panel, "Knob");
    MControl unnamed(panel, "");
    MControl inner(unnamed, "Inner");
    // The argument limits each ID separately, not the joined result: 3 cuts Main, Panel and Knob
    // to three letters each.
    EXPECT_EQ(Str(knob.GetCompoundID(3)), "Mai_Pan_Kno");
    EXPECT_EQ(Str(knob.GetCompoundID(56)), "Main_Panel_Knob");
    // The unnamed control between Panel and Inner adds neither text nor a second underscore.
    EXPECT_EQ(Str(inner.GetCompoundID(56)), "Main_Panel_Inner");
    EXPECT_EQ(Str(window->GetCompoundID(2)), "Ma");
    // Counts panel, knob, unnamed and inner at all depths, but not the window itself.
    EXPECT_EQ(window->GetSubControlTotalCount(), 4);
}

TEST_F(ControlTree, PartialDestroyKeepsMarkedChildrenAndDeletesLayouts)
{
    MControl* c[4];
    for (int i = 0; i < 4; ++i)
        c[i] = new MControl(*window, "c");
    c[2]->SetFlag(F::KeepOnPartialDestroy, true);
    new MLayoutTop(*window);
    // Starts at index 2, so the first two children are not considered. The marked third one
    // survives, the fourth is deleted, and the result is false because a child was kept.
    EXPECT_FALSE(window->DestroyControls(2));
    ASSERT_EQ(window->Children.GetCount(), 3);
    EXPECT_EQ(window->Children[2], c[2]);
    EXPECT_EQ(window->Layouts.GetCount(), 0);
    // From 0 the mark does not protect.
    window->DestroyControls(0);
    EXPECT_EQ(window->Children.GetCount(), 0);
}

TEST_F(ControlTree, TheRendererForgetsEveryControlWhoseStyleDataGoes)
{
    // Records the IDs passed to DestroyControl in call order; the drawing functions do nothing.
    struct CountingRenderer : MRenderer
    {
        bool InvalidateControl(MControl&, const MRectT<int>&) override { return false; }
        void PaintControl(MControl&, const MRectT<int>&) override {}
        MDrawer* GetControlDrawer(MControl&) override { return nullptr; }
        void DestroyControl(MControl& control) override { Destroyed.push_back(control.ID.GetSTDString()); }
        std::vector<std::string> Destroyed;
    };
    auto* renderer = new CountingRenderer;
    // The window owns the renderer from here on; the raw pointer is only for reading the record
    // and is invalid after the reset at the end.
    window->Renderer.reset(renderer);
    auto* panel = new MControl(*window, "Panel");
    auto* inner = new MControl(*panel, "Inner");
    // Marked by hand, since no initialisation runs in this test.
    for (MControl* c : {panel, inner})
        c->SetFlag(F::StyleInitialized, true);
    panel->DeInitializeStyle(); // a style change
    EXPECT_EQ(renderer->Destroyed, (std::vector<std::string>{"Panel", "Inner"}));
    renderer->Destroyed.clear();
    // Empties the panel but does not delete it, so Panel is recorded once while Inner appears
    // twice.
    panel->DestroyControls(0); // a rebuild of the panel's content
    // The child once as it is emptied and once as it is deleted.
    EXPECT_EQ(renderer->Destroyed, (std::vector<std::string>{"Panel", "Inner", "Inner"}));
    window->Renderer.reset();
}

TEST_F(ControlTree, DestroyingTheFocusedControlClearsTheFocus)
{
    auto* panel = new MControl(*window, "Panel");
    auto* edit = new MControl(*panel, "Edit");
    edit->SetFocus();
    EXPECT_EQ(window->FocusedControl, edit);
    // The window stores the focused control itself and also its own direct child on the way there,
    // which is the panel and not the edit.
    EXPECT_EQ(window->FocusPathChild, panel);
    EXPECT_TRUE(window->DestroyControls(0));
    EXPECT_EQ(window->FocusedControl, nullptr);
    EXPECT_EQ(window->FocusPathChild, nullptr);

    // The same check for a plain delete, which does not go through the window's DestroyControls.
    auto* other = new MControl(*window, "Other");
    other->SetFocus();
    delete other;
    EXPECT_EQ(window->FocusedControl, nullptr);
}

TEST_F(ControlTree, FocusRingIsDepthFirstAndDeletedControlsLeaveIt)
{
    MControl a(*window, "a");
    // On the heap because it is deleted in the middle of the test; its neighbours live until the
    // end of the scope.
    auto* a1 = new MControl(a, "a1");
    MControl a2(a, "a2");
    MControl b(*window, "b");
    window->Size = {100, 100};
    // The ring is read only after this call. The later deletion is checked without another one, so
    // the destructor itself has to join a and a2.
    window->FirstInitialize();
    EXPECT_EQ(Ring(*window), (std::vector<MControl*>{window.get(), &a, a1, &a2, &b}));
    EXPECT_EQ(window->PrevInChain, &b);
    EXPECT_EQ(b.NextInChain, window.get());

    delete a1;
    EXPECT_EQ(Ring(*window), (std::vector<MControl*>{window.get(), &a, &a2, &b}));
    EXPECT_EQ(a2.PrevInChain, &a);
}

// Every link that can point at a control dies with it when the control is deleted directly.
TEST_F(ControlTree, DirectDeletionClearsEveryLinkToTheControl)
{
    // One way of pointing at a control: link sets the pointer, and dangling tells whether it is
    // still set.
    struct LinkCase
    {
        const char* name;
        std::function<void(MControl& parent, MControl& child)> link;
        std::function<bool(MControl& parent)> dangling;
    };
    MWindows::AllowWindowsBiggerThanScreen = false;
    const LinkCase cases[] = {
        {"mouse inside", [](MControl& p, MControl& c) { p.MouseInsideChild = &c; },
         [](MControl& p) { return p.MouseInsideChild != nullptr; }},
        {"capture path", [](MControl& p, MControl& c) { p.CaptureChild = &c; p.Parent->CaptureChild = &p; },
         [](MControl& p) { return p.CaptureChild != nullptr || p.Parent->CaptureChild != nullptr; }},
        {"focus path", [](MControl&, MControl& c) { c.SetFocus(); },
         [](MControl& p) { return p.FocusPathChild != nullptr || p.Window->FocusedControl != nullptr; }},
        {"default button", [](MControl& p, MControl& c) { p.Window->DefaultButtons.Add(&c); },
         [](MControl& p) { return p.Window->DefaultButtons.GetCount() != 0; }},
        {"client layout", [](MControl& p, MControl& c) { p.SetClientLayout(&c); },
         [](MControl& p) { return p.ClientLayoutControl != nullptr; }},
        {"companion", [](MControl& p, MControl& c) { p.Children[0]->Companion = &c; },
         [](MControl& p) { return p.Children[0]->Companion != nullptr; }},
        {"side layout", [](MControl& p, MControl& c) { (new MLayoutLeft(p))->Add(c); },
         [](MControl& p) { return p.Layouts[0]->Controls.GetCount() != 0; }},
        {"grid cell", [](MControl& p, MControl& c) { (new MLayoutGrid(p, 2))->Add(c); },
         [](MControl& p) { return static_cast<MLayoutGrid*>(p.Layouts[0])->GetCell(0, 0) != nullptr; }},
        {"corner slot", [](MControl& p, MControl& c) { (new MLayoutCorner(p))->PlaceControl(c, MLayoutCorner::Corner2); },
         [](MControl& p) { return static_cast<MLayoutCorner*>(p.Layouts[0])->Corners[2] != nullptr; }},
        {"corner edge", [](MControl& p, MControl& c) { (new MLayoutCorner(p))->PlaceControl(c, MLayoutCorner::TopEdge); },
         [](MControl& p) { return static_cast<MLayoutCorner*>(p.Layouts[0])->TopLayout.Controls.GetCount() != 0; }},
    };
    for (const LinkCase& test : cases) {
        SCOPED_TRACE(test.name);
        MControl parent(*window, "parent");
        // Created before the child, so it is the parent's Children[0]; the companion case hangs
        // its link on it.
        MControl sibling(parent, "sibling");
        auto* child = new MControl(parent, "child");
        test.link(parent, *child);
        // Proves that the link was really made. Without this, a case whose link had no effect
        // would pass the check after the deletion.
        ASSERT_TRUE(test.dangling(parent));
        delete child;
        EXPECT_FALSE(test.dangling(parent));
        // Laying the parent out again must not reach the freed control.
        parent.Size = {50, 50};
        parent.ExecuteLayout();
    }
}

TEST_F(ControlTree, SetParentLeavesTheOldPlacesAndJoinsTheNewWindow)
{
    MControl left(*window, "left");
    MControl right(*window, "right");
    auto* moved = new MControl(left, "moved");
    auto* inner = new MControl(*moved, "inner");
    (new MLayoutTop(left))->Add(*moved);
    // Focusing the inner control also makes moved the focus path child of left, so the move has
    // links to clear for a descendant as well as for the moved control.
    inner->SetFocus();
    left.MouseInsideChild = moved;
    window->DefaultButtons.Add(inner);

    // Both parents are in the same window, yet the move counts as leaving: focus, default button,
    // mouse link and layout place are all given up, not carried over.
    moved->SetParent(&right);
    EXPECT_EQ(moved->Parent, &right);
    EXPECT_EQ(left.Children.GetCount(), 0);
    EXPECT_EQ(right.Children[0], moved);
    EXPECT_EQ(moved->ParentLayout, nullptr);
    EXPECT_FALSE(moved->HasFlag(F::ClientControl));
    EXPECT_EQ(left.Layouts[0]->Controls.GetCount(), 0);
    EXPECT_EQ(left.MouseInsideChild, nullptr);
    EXPECT_EQ(left.FocusPathChild, nullptr);
    EXPECT_EQ(window->FocusedControl, nullptr);
    EXPECT_EQ(window->DefaultButtons.GetCount(), 0);

    // To null: a window of its own, the subtree following.
    moved->SetParent(nullptr);
    EXPECT_TRUE(moved->IsTopLevel());
    // Inner was not moved itself; its Window has to be updated along with its parent's.
    EXPECT_EQ(inner->Window, moved);
    EXPECT_EQ(right.Children.GetCount(), 0);
    // Without a parent nothing else owns it, so the test deletes it, and inner goes with it.
    delete moved;
}

namespace
{
// Deletes itself and a sibling while the tree is being laid out.
class SelfDestroyingControl : public MControl
{
public:
    // The victim may be null, in which case only the control itself is destroyed.
    SelfDestroyingControl(MControl& parent, MControl* victim)
        : MControl(parent, "selfdestroying")
        , mVictim(victim)
    {}
    void InitializeControl() override
    {
        MControl::InitializeControl();
        if (mVictim != nullptr)
            mVictim->Destroy();
        // Cleared so that a repeated call cannot reach the victim again. The control's own
        // Destroy() comes last because no member may be used after it.
        mVictim = nullptr;
        Destroy();
    }

private:
    MControl* mVictim;
};

// A window whose controls sit in every kind of layout slot; all lists the controls in creation
// order (each inner control right after its holder).
void BuildNestedWindow(MControl& root, std::vector<MControl*>& all)
{
    // The layouts are created first and filled below. The result is 12 controls in the list, 9 of
    // them direct children of the root.
    auto* top = new MLayoutTop(root);
    auto* grid = new MLayoutGrid(root, 2);
    auto* corner = new MLayoutCorner(root);
    // Fills indexes 0 to 5 in pairs, a holder followed by its inner control; the deletion test
    // relies on this order.
    for (int i = 0; i < 3; ++i) {
        auto* holder = new MControl(root, "t");
        top->Add(*holder);
        all.push_back(holder);
        auto* inner = new MControl(*holder, "i");
        (new MLayoutVertical(*holder))->Add(*inner);
        all.push_back(inner);
    }
    for (int i = 0; i < 3; ++i) {
        all.push_back(new MControl(root, "g"));
        grid->Add(*all.back());
    }
    all.push_back(new MControl(root, "corner"));
    corner->PlaceControl(*all.back(), MLayoutCorner::Corner0);
    all.push_back(new MControl(root, "edge"));
    corner->PlaceControl(*all.back(), MLayoutCorner::LeftEdge);
    all.push_back(new MControl(root, "client"));
    root.SetClientLayout(all.back());
    // The focus and the mouse link add two more pointers that have to be cleared, one to the last
    // control and one to the first.
    all.back()->SetFocus();
    root.MouseInsideChild = all[0];
}
} // namespace

// Deleting in every order, and during a layout pass, leaves nothing dangling (run under ASan).
TEST_F(ControlTree, DeletionInEveryOrderIsClean)
{
    enum Order { ChildrenFirst, ParentsFirst, RootOnly, DuringLayout };
    for (Order order : {ChildrenFirst, ParentsFirst, RootOnly, DuringLayout}) {
        SCOPED_TRACE(static_cast<int>(order));
        auto root = std::make_unique<MControl>(gui.Desktop(), "W");
        root->Size = {300, 200};
        std::vector<MControl*> all;
        BuildNestedWindow(*root, all);
        root->FirstInitialize();
        switch (order) {
        case ChildrenFirst:
            // Walking the list backwards deletes each inner control before its holder.
            for (auto it = all.rbegin(); it != all.rend(); ++it) {
                delete *it;
                // Initialising again after each deletion makes the layouts visit their remaining
                // controls, so a pointer left behind would be used at once.
                root->FirstInitialize();
            }
            break;
        case ParentsFirst:
            for (size_t i = 0; i < all.size(); ++i) {
                // Read before the deletion, which frees the control. A holder takes its inner
                // control with it, so that next entry is already gone and must be skipped.
                const bool holdsInner = all[i]->Children.GetCount() > 0;
                delete all[i];
                if (holdsInner)
                    ++i;
                root->FirstInitialize();
            }
            break;
        case RootOnly:
            break;
        case DuringLayout: {
            // Added last, so the other controls already have their places in the layouts when it
            // destroys itself and the first holder.
            auto* destroyer = new SelfDestroyingControl(*root, all[0]);
            (void)destroyer;
            root->FirstInitialize();
            // Nine direct children plus the destroyer make 10; the destroyer and its victim are
            // gone, which leaves 8.
            EXPECT_EQ(root->Children.GetCount(), 8);
            // The victim is the control that the mouse link pointed to.
            EXPECT_EQ(root->MouseInsideChild, nullptr);
            break;
        }
        }
        // Deletes whatever the chosen order left in the tree; for RootOnly this is the whole
        // deletion.
        root.reset();
    }
}

namespace
{
// Keeps the number of calls and the last sender, so a test can tell whether and for which control
// a handler ran.
struct ChangeCounter : MEventTarget
{
    void Count(MOnNotifyParams& params)
    {
        ++count;
        sender = params.GetControl();
    }
    void Fail(MOnNotifyParams&) { throw MException("", "handler failed", 0); }
    int count = 0;
    MControl* sender = nullptr;
};
} // namespace

TEST_F(ControlTree, ChangeHandlersRunAtOnceAndAFailingOneIsDropped)
{
    ChangeCounter counter;
    // The failing handler is added first, so a count of 1 shows that its exception neither stops
    // the next handler nor reaches the caller.
    window->OnChange.Add(&counter, &ChangeCounter::Fail);
    window->OnChange.Add(&counter, &ChangeCounter::Count);
    window->ExecuteOnChangeImmediately();
    EXPECT_EQ(counter.count, 1);
    EXPECT_EQ(counter.sender, window.get());

    // Forwarding queues the forwarding control's own change.
    MControl other(*window, "other");
    ChangeCounter forwarded;
    other.OnChange.Add(&forwarded, &ChangeCounter::Count);
    // The forwarding control is itself the target, so its own handlers see other as the sender,
    // not the window.
    window->OnChange.Add(&other, &MControl::OnChangeForward);
    window->ExecuteOnChangeImmediately();
    EXPECT_EQ(forwarded.count, 0);
    // Immediate execution covers the window's handlers only; the forwarded change waits in the
    // global queue until it is run here.
    MEventProcessor::Global().ExecuteEvents();
    EXPECT_EQ(forwarded.count, 1);
    EXPECT_EQ(forwarded.sender, &other);
}
