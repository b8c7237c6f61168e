// The envelope graph's context window on the headless window system: opened by a right click on
// a real graph editor, its controls for the point set it acts on, its options and point
// properties driven with the mouse, its point tools, and its point-type icons against a model of
// their formulas written in Python.

#include "editors/MEnvelopeGraphMenu.h"
#include "audio/expressions/MExpression.h"

#include "editors/MGraphEditor.h"
#include "editors/detail/EnvelopeTypeIcons.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MCaptionButton.h"
#include "gui/controls/MCheckBox.h"
#include "gui/controls/MSelector.h"
#include "gui/core/MMenu.h"
#include "gui/core/MStdEnums.h"
#include "gui/style/MTexturedStyle.h"
#include "kernel/MLock.h"
#include "kernel/MRand.h"
#include "tests/editors/GraphEditorFixture.h"
#include "tests/gui/BuiltInLibrarySupport.h"
#include "tests/io/TestSandbox.h"
#include "tests/platform/headless/DocumentationFixture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

/// The version after one advance: below -1 it starts again at 0.
int Advanced(int version)
{
    // Both -2 and -1 give 0, the first by the reset and the second by the increment, and 7 gives
    // 8. Tests work out the expected version with this after a single published change.
    return version < -1 ? 0 : version + 1;
}

// Gives a std::string so that the checks compare the characters with a literal and print readable
// text when they fail.
std::string Str(const MStringT<60>& text)
{
    return text.GetSTDString();
}

/// The first descendant of control (itself included) that matches.
MControl* FindControl(MControl& control, const std::function<bool(MControl&)>& match)
{
    // The control is tested before its children and each child's subtree is finished before the
    // next child. With several matches the one earliest in tree order is returned, so a caller
    // narrows a search by starting lower in the tree.
    if (match(control))
        return &control;
    for (int i = 0; i < control.Children.GetCount(); ++i)
        if (MControl* found = FindControl(*control.Children[i], match))
            return found;
    return nullptr;
}

/// The button showing text; null when the window has none.
MButton* FindButton(MControl& window, const char* text)
{
    // The static_cast holds because the predicate accepts only controls that dynamic_cast to
    // MButton. When nothing matches, the null pointer stays null through the cast.
    return static_cast<MButton*>(FindControl(window, [text](MControl& c) {
        auto* button = dynamic_cast<MButton*>(&c);
        return button != nullptr && Str(button->Content.GetText()) == text;
    }));
}

// Ids can repeat within a window: both point panels hold a control with the id "Clear". Pass the
// panel instead of the window to reach the intended one. The result is null when no control has
// the id.
MControl* FindById(MControl& window, const char* id)
{
    return FindControl(window, [id](MControl& c) { return Str(c.ID) == id; });
}

// Records what an envelope publishes. Items keeps the value of each item change in order, so
// comparing it with an expected vector checks both how many changes came and which they were.
struct ChangeCounter : MEventTarget
{
    std::vector<int> Items;
    int Changes = 0;
    int Immediate = 0;
    void OnItem(MOnItemParams<int>& params) { Items.push_back(params.item); }
    void OnChange(MOnNotifyParams&) { ++Changes; }
    void OnImmediate(MOnNotifyParams&) { ++Immediate; }
    void Listen(MEnvelope& envelope)
    {
        // One listener takes three separate events. Changes made before this call are not counted,
        // so tests that expect exact counts listen after the editor is shown and before the right
        // click.
        envelope.OnItemChange.Add(this, &ChangeCounter::OnItem);
        envelope.OnChange.Add(this, &ChangeCounter::OnChange);
        envelope.OnChangeImmediately.Add(this, &ChangeCounter::OnImmediate);
    }
};

/// A real lock that notes a probed value as each exclusive hold begins and as it ends.
class WatchedLock final : public MSynchronizer
{
public:
    // The probe runs inside Enter and Exit, while the lock is held, so it reads the watched state
    // directly and must not rely on a lock of its own.
    explicit WatchedLock(std::function<int()> probe) : mProbe(std::move(probe)) {}
    bool Enter(bool wait, int mode, bool spin) override
    {
        // A failed attempt returns before anything is noted. Its caller makes no matching Exit, so
        // a start pushed here would be paired with a later hold's end.
        if (!mLock.Enter(wait, mode, spin))
            return false;
        // Mode 0 passes through unrecorded and any other mode counts as exclusive. Exit applies
        // the same test, which keeps starts and ends paired.
        if (mode != 0)
            mStarts.push_back(mProbe());
        return true;
    }
    void Exit(int mode) override
    {
        // The end value is read before the inner lock is released. After the release another
        // thread could change the state, and that change would be credited to this hold.
        if (mode != 0) {
            // Starts are taken from the back, so with nested holds the inner one is paired with
            // its own start and the outer one keeps its earlier value.
            mHolds.emplace_back(mStarts.back(), mProbe());
            mStarts.pop_back();
        }
        mLock.Exit(mode);
    }
    /// True when one hold began with from and ended with to.
    bool Saw(int from, int to) const
    {
        // A change from 0 to 1000 inside one hold is stored as (0, 1000). Made between two holds
        // it would give (0, 0) and (1000, 1000), and Saw(0, 1000) would be false.
        return std::find(mHolds.begin(), mHolds.end(), std::make_pair(from, to)) != mHolds.end();
    }

private:
    MLock mLock;
    std::function<int()> mProbe;
    // Start values of the exclusive holds now open, innermost last. It is changed only while the
    // wrapped lock is held exclusively, as is mHolds, so neither needs further protection during
    // recording.
    std::vector<int> mStarts;
    std::vector<std::pair<int, int>> mHolds;
};

// Drives the context window as a user does. ShowWith puts a graph in a shown editor, Local turns
// envelope units into pixels, and RightClick opens the modal window, runs a test's action inside
// it and makes sure it ends. The click helpers drain the queued work before they return, so checks
// can follow them directly.
class EnvelopeMenuTest : public GraphEditorFixture
{
protected:
    // The window's caption buttons exist only where a style lays captions out: the built-in one.
    EnvelopeMenuTest()
    {
        SandboxRoot();
        UseBuiltInTexturedStyle(textured, module);
    }
    ~EnvelopeMenuTest() override
    {
        // Windows go first, since they may still draw with the textured style. That style is a
        // member of this class and is destroyed right after this body, before the base class, so
        // the module must be given the base fixture's style again here.
        windows.clear();
        Drain();
        module.SetDefaultStyle(&style);
    }

    using MenuAction = std::function<void(MEnvelopeGraphMenu&)>;

    // Tests call this before Local, because pixel positions are asked of the graph once it sits in
    // the 400 by 300 editor. The graph stays the caller's.
    MGraphEditor& ShowWith(MEnvelopeGraph& graph)
    {
        MGraphEditor& editor = ShowEditor({400, 300});
        editor.AddGraph(graph, 1);
        editor.ActualiseState();
        return editor;
    }
    // Appends without sorting, so callers add points in rising x. The default 0x8C sets the three
    // bits that the curvature, lock-sides and proportional buttons of the panels switch, which
    // lets a test see each of them go off.
    static MEnvelopeItem& AddPoint(MEnvelope& envelope, double x, double y, int flags = 0x8C)
    {
        auto* point = new MEnvelopeItem(x, y, 0);
        point->Flags = flags;
        envelope.Points.Add(point);
        return *point;
    }
    /// Ten points rising from (0, 0.1) to (0.9, 0.55), every other one of type "Mode 1".
    static void AddTen(MEnvelope& envelope)
    {
        // Index 3 lands on (0.3, 0.25) and index 6 on (0.6, 0.4). Tests right-click these places
        // to hit exactly one point, so changing the spacing moves their targets too.
        for (int i = 0; i < 10; ++i)
            AddPoint(envelope, i * 0.1, 0.1 + i * 0.05).Type =
                i % 2 == 0 ? MEnvelopeItemType::Mode1 : MEnvelopeItemType::Mode2;
    }
    // The casts drop the fraction of a pixel, so a click can land slightly beside the requested
    // value. A test that needs the exact position converts the pixel back with PosToX and PosToY.
    static MVector2DT<int> Local(const MEnvelopeGraph& graph, double x, double y)
    {
        return {static_cast<int>(graph.XToPixel(x)), static_cast<int>(graph.YToPixel(y))};
    }
    /// A right click at an editor point; action runs while the window it opens is shown, and the
    /// window's Close button is clicked after it unless it closed the window. Returns the modal
    /// result the window ended with (-1 when none opened).
    int RightClick(MGraphEditor& editor, MVector2DT<int> at, const MenuAction& action)
    {
        // Stays -1 unless a window runs the step queued below, which sets a caller's check apart
        // from any result read from the menu.
        int result = -1;
        // The step is queued before the click because the click does not return until the modal
        // window has ended. Queued afterwards, it would come too late to act on the window.
        system->DoInModal(
            [&](MWindowSystemHeadless&, MControl& window) {
                // A cast to a reference throws when some other window opened, so the action never
                // runs on the wrong type.
                auto& menu = dynamic_cast<MEnvelopeGraphMenu&>(window);
                action(menu);
                // Tools such as "Clear points" end the window themselves, and then there is
                // nothing left to close. In the other cases the click is needed, or the modal loop
                // would go on waiting.
                if (menu.ModalResult == MModalValue::None)
                    ClickOn(CloseButton(menu));
                result = menu.ModalResult;
            },
            "envelope menu");
        // Moving the clock on keeps this click apart from an earlier one, so that the two are not
        // taken as a pair.
        system->AdvanceClock(600);
        MoveTo(editor, at);
        system->Click(MEventTranslator::RightButton);
        Drain();
        // A window that opens uses up the queued step. One left over means the right click opened
        // nothing, and it would otherwise run in whatever modal window came next.
        EXPECT_EQ(system->GetScriptStepCount(), 0) << "no window opened";
        return result;
    }
    static MButton& CloseButton(MControl& window)
    {
        // Found by the modal value it ends the window with and not by its text. The first such
        // button in tree order is taken.
        auto* button = static_cast<MButton*>(FindControl(window, [](MControl& c) {
            auto* b = dynamic_cast<MButton*>(&c);
            return b != nullptr && b->ModalValue == MModalValue::Ok;
        }));
        EXPECT_NE(button, nullptr);
        return *button;
    }
    // Drain lets the work posted by the click finish, so the envelope and the controls show its
    // effect when this returns.
    void ClickOn(MControl& control)
    {
        system->MoveMouseTo(control);
        system->Click();
        Drain();
    }
    // A missing button ends this helper only. The failure is recorded and the calling test carries
    // on with its next statement.
    void ClickButton(MControl& window, const char* text)
    {
        MButton* button = FindButton(window, text);
        ASSERT_NE(button, nullptr) << text;
        ClickOn(*button);
    }
    /// The button control the caption shows for a caption button.
    void ClickCaptionButton(MCaptionButton& button)
    {
        // A caption button is only a description until a style lays the caption out and makes a
        // control for it. This is where a test without the textured style would stop.
        ASSERT_NE(button.ButtonControl, nullptr);
        ClickOn(*button.ButtonControl);
    }
    // Items are not controls of their own, so the click aims at the middle of the item's
    // rectangle, given in the selector's own coordinates.
    void ClickItem(MSelector& selector, int item)
    {
        const MRectT<int>& r = selector.GetItem(item).Rect;
        system->MoveMouseTo(selector, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        system->Click();
        Drain();
    }
    /// The pixels of the middle of the icon of each row of a shown pop-up menu.
    std::vector<std::string> IconCells(MMenu& popup)
    {
        // Painting still pending is carried out first, so the screenshot shows the present state
        // of the rows.
        popup.Update();
        MBitmap shot;
        EXPECT_TRUE(system->GetScreenshot(popup, shot));
        std::vector<std::string> cells;
        for (int row = 0; row < popup.GetCount(); ++row) {
            // The icon is taken as square with the row's height as its side. In a row 20 pixels
            // high its centre lies 10 pixels from the left edge and 10 from the top.
            const MRectT<int> r = popup.GetItemRect(row);
            // The middle of the square icon at the row's left end.
            const int cx = r.left + (r.bottom - r.top) / 2, cy = (r.top + r.bottom) / 2;
            // Nine by nine pixels of three colour bytes make 243 characters. Held in a string, two
            // cells compare with == and the alpha byte plays no part.
            std::string cell;
            for (int y = cy - 4; y <= cy + 4; ++y)
                for (int x = cx - 4; x <= cx + 4; ++x) {
                    const MColor c = shot.GetItem(x, y);
                    cell += {static_cast<char>(c.Red), static_cast<char>(c.Green), static_cast<char>(c.Blue)};
                }
            cells.push_back(cell);
        }
        return cells;
    }
    void Golden(MControl& window, const char* name)
    {
        window.Update();
        MBitmap shot;
        ASSERT_TRUE(system->GetScreenshot(window, shot));
        shot.Crop({0, 0, window.Size.x - 1, window.Size.y - 1});
        ExpectGoldenBitmap(shot, "tests/editors/golden", name);
    }

    // Lives as long as the fixture object but shorter than the base fixture, which is why the
    // destructor takes it out of use by hand.
    MTexturedStyle textured;
};

// --- Opening and the controls ------------------------------------------------------------------

struct OpenCase
{
    // Serves as the trace label and as the name of the golden bitmap, so renaming a case means
    // renaming its picture.
    const char* name;
    int selected; ///< the first points selected before the click
    double x, y;  ///< where the right click goes (envelope units; y -1 on the curve)
    const char* caption;
    int points;
    bool insert;
    bool clear, distribute, mirrors;
    int lockedFirst; ///< the first points locked
    // The expected state of the locked box. It is on when no listed point is unlocked, which also
    // holds for an empty list.
    bool lockedOn;
};

TEST_F(EnvelopeMenuTest, TheRightClickOpensTheWindowOnWhatLiesThere)
{
    // clang-format off
    const OpenCase cases[] = {
        {"envelope-menu-0-points", 0, 0.5, 0.9, "Properties of all points", 0, true, false, false, false, 0, true},
        {"envelope-menu-1-point", 0, 0.3, 0.25, "Point properties", 1, false, true, false, true, 1, true},
        // On the straight segment between the third and fourth point.
        {"envelope-menu-2-points", 0, 0.27, -1, "Properties of 2 points", 2, true, true, false, true, 1, false},
        {"envelope-menu-3-points", 3, 0.5, 0.9, "Properties of 3 points", 3, true, true, true, true, 2, false},
    };
    // clang-format on
    for (const OpenCase& c : cases) {
        // Each case builds its own graph and editor, so selection, locks and versions do not carry
        // over to the next one.
        SCOPED_TRACE(c.name);
        MEnvelopeGraph graph;
        if (c.points > 0)
            AddTen(*graph.Envelope);
        for (int i = 0; i < c.selected; ++i)
            graph.Envelope->GetPoint(i).Flags |= MEnvelopeItem::Selected;
        for (int i = 0; i < c.lockedFirst && graph.Envelope->GetCount() > 0; ++i) {
            // Picks points that the window will list. The one-point case locks point 3, the one
            // clicked, so the box is on. The two-point case locks only point 2 of the pair 2 and
            // 3, and the three-point case locks 0 and 1 of three, so the box is off in both.
            const int index = c.points == 1 ? 3 : c.points == 2 ? 2 : i;
            graph.Envelope->GetPoint(index).Flags |= MEnvelopeItem::Locked;
        }
        MGraphEditor& editor = ShowWith(graph);
        ChangeCounter counter;
        counter.Listen(*graph.Envelope);
        // Read after the editor is shown, so that only the opening of the window counts towards
        // the expected single advance.
        const int version = graph.Envelope->Version;
        MVector2DT<int> at = Local(graph, c.x, c.y);
        if (c.y < 0) {
            // On the curve at that column.
            graph.Computer.Initialize(*graph.Envelope, 1, 0);
            // The height is computed for the truncated pixel column and not for c.x, so the click
            // stays on the line. Near x 0.27, between (0.2, 0.2) and (0.3, 0.25), the curve is at
            // about 0.235.
            at.y = static_cast<int>(graph.YToPixel(graph.Computer.Get(graph.PosToX(editor, at.x, 0))));
        }
        RightClick(editor, at, [&](MEnvelopeGraphMenu& menu) {
            EXPECT_EQ(Str(menu.GetCaptionText()), c.caption);
            ASSERT_EQ(menu.Points.GetCount(), c.points);
            EXPECT_EQ(menu.LockedCheck->GetCheck() != 0, c.lockedOn);
            EXPECT_EQ(FindButton(menu, "Insert points") != nullptr, c.insert);
            EXPECT_EQ(FindButton(menu, "Clear points") != nullptr, c.clear);
            EXPECT_EQ(FindButton(menu, "Distribute points") != nullptr, c.distribute);
            for (const char* tool : {"Randomize", "Mirror X", "Mirror Y"})
                EXPECT_EQ(FindButton(menu, tool) != nullptr, c.mirrors) << tool;
            for (const char* always :
                 {"Step sequencer", "Export CSV", "Import CSV", "Expression evaluator", "Analyse audio"})
                EXPECT_NE(FindButton(menu, always), nullptr) << always;
            // Without points there is nothing to take a type or a shape from, so the type selector
            // and both panels are left out altogether.
            EXPECT_EQ(menu.TypeSelector != nullptr, c.points > 0);
            EXPECT_EQ(menu.PointPanels.GetCount(), c.points > 0 ? 2 : 0);
            EXPECT_EQ(FindById(menu, "Curvature") != nullptr, c.points > 0);
            if (c.points > 0) {
                // The panels show the first listed point.
                const MEnvelopeItem& first = *menu.Points[0];
                EXPECT_EQ(menu.TypeSelector->GetSelected(), first.Type);
                EXPECT_TRUE(menu.IntegralCurvatureButton->IsSwitchedOn());
                EXPECT_FALSE(menu.FasterSmoothingButton->IsSwitchedOn());
            }
            // Opening published one change.
            EXPECT_EQ(counter.Items, std::vector<int>{-1});
            // Checked inside the action, while the window is still open. Later changes could not
            // be told from those of the opening.
            EXPECT_EQ(counter.Immediate, 1);
            EXPECT_EQ(graph.Envelope->Version, Advanced(version));
            Golden(menu, c.name);
        });
        if (c.points == 1) {
            // The clicked point reaches the window through its list alone. Opening on it must not
            // select it.
            EXPECT_EQ(graph.Envelope->GetSelectedCount(), 0);
        }
    }
}

TEST_F(EnvelopeMenuTest, OnePointOfAOnePointEnvelopeIsAllPoints)
{
    // With ten points a click on one gives "Point properties". Here the one listed point is also
    // the whole envelope, and the caption for all points takes precedence.
    MEnvelopeGraph graph;
    AddPoint(*graph.Envelope, 0.5, 0.5);
    MGraphEditor& editor = ShowWith(graph);
    RightClick(editor, Local(graph, 0.5, 0.5), [&](MEnvelopeGraphMenu& menu) {
        EXPECT_EQ(Str(menu.GetCaptionText()), "Properties of all points");
        EXPECT_EQ(menu.Points.GetCount(), 1);
    });
}

TEST_F(EnvelopeMenuTest, PointCountLimitsDisableInsertAndClear)
{
    MEnvelopeGraph graph;
    AddTen(*graph.Envelope);
    // Both limits equal the present count of ten, so one insertion would exceed the maximum and
    // one deletion would fall below the minimum. The buttons stay in the window, disabled, which
    // differs from the cases where they are absent.
    graph.MaxPointCount = 10;
    graph.MinPointCount = 10;
    MGraphEditor& editor = ShowWith(graph);
    RightClick(editor, Local(graph, 0.5, 0.9), [&](MEnvelopeGraphMenu& menu) {
        EXPECT_FALSE(FindButton(menu, "Insert points")->IsEnabled());
        EXPECT_FALSE(FindButton(menu, "Clear points")->IsEnabled());
    });
}

// --- Options --------------------------------------------------------------------------------------

TEST_F(EnvelopeMenuTest, BellsDisablesThePanelsAndIsOfferedOnlyWhenAllowed)
{
    MEnvelopeGraph graph;
    AddTen(*graph.Envelope);
    MGraphEditor& editor = ShowWith(graph);
    RightClick(editor, Local(graph, 0.5, 0.9), [&](MEnvelopeGraphMenu& menu) {
        // Bells is left out of the selector while AllowBells is off, so only items 0 and 1, normal
        // and drawing, are there.
        EXPECT_EQ(menu.ModeSelector->GetItemCount(), 2);
        ClickItem(*menu.ModeSelector, 1);
        EXPECT_EQ(graph.Envelope->Mode, MEnvelopeMode::Drawing);
    });

    // Set between two windows, since the selector offered two items in the first and has to offer
    // three in the one opened next.
    graph.Envelope->AllowBells = true;
    graph.Envelope->Mode = MEnvelopeMode::Normal;
    RightClick(editor, Local(graph, 0.5, 0.9), [&](MEnvelopeGraphMenu& menu) {
        ASSERT_EQ(menu.ModeSelector->GetItemCount(), 3);
        MControl& curvature = *menu.PointPanels[0];
        EXPECT_TRUE(curvature.IsEnabled());
        // Choosing item 2 disables the panels at once, and item 0 enables them again without
        // reopening the window.
        ClickItem(*menu.ModeSelector, 2);
        EXPECT_EQ(graph.Envelope->Mode, MEnvelopeMode::Bells);
        EXPECT_FALSE(menu.PointPanels[0]->IsEnabled());
        EXPECT_FALSE(menu.PointPanels[1]->IsEnabled());
        ClickItem(*menu.ModeSelector, 0);
        EXPECT_EQ(graph.Envelope->Mode, MEnvelopeMode::Normal);
        EXPECT_TRUE(menu.PointPanels[1]->IsEnabled());
    });

    // Opened in Bells mode, the panels start disabled.
    graph.Envelope->Mode = MEnvelopeMode::Bells;
    RightClick(editor, Local(graph, 0.5, 0.9), [&](MEnvelopeGraphMenu& menu) {
        EXPECT_EQ(menu.ModeSelector->GetSelected(), 2);
        EXPECT_FALSE(menu.PointPanels[0]->IsEnabled());
    });
}

TEST_F(EnvelopeMenuTest, ModeAndUnitsChangeOnlyUnderTheEnvelopesWriteLock)
{
    MEnvelopeGraph graph;
    AddTen(*graph.Envelope);
    // What the mode and the X units were as each exclusive hold began and ended.
    WatchedLock lock([&] { return graph.Envelope->Mode * 1000 + graph.Envelope->OverrideUnitsX; });
    // The probe yields 1000 times the mode plus the X units, so normal mode with no override is 0,
    // drawing mode is 1000 and drawing with units 4 is 1004. A single number thus shows which of
    // the two changed.
    graph.Envelope->Lock = &lock;
    MGraphEditor& editor = ShowWith(graph);
    RightClick(editor, Local(graph, 0.5, 0.9), [&](MEnvelopeGraphMenu& menu) {
        // The two check boxes alter values outside the probe, so their holds add pairs with equal
        // ends and cannot satisfy the checks after the window.
        ClickOn(*menu.SnapYCheck);
        EXPECT_TRUE(graph.Envelope->SnapToGridY);
        ClickOn(*menu.ShowPointsCheck);
        EXPECT_FALSE(graph.Envelope->ShowEnvPoints);
        // The mode comes before the units because the second expected pair starts at 1000. In the
        // other order the pairs would be (0, 4) and (4, 1004).
        ClickItem(*menu.ModeSelector, 1);
        EXPECT_EQ(graph.Envelope->Mode, MEnvelopeMode::Drawing);
        ClickOn(*FindById(menu, "SnapX"));
        auto* popup = dynamic_cast<MMenu*>(module.GetCurrentPopup());
        ASSERT_NE(popup, nullptr);
        const MRectT<int> r = popup->GetItemRect(2); // "4"
        system->MoveMouseTo(*popup, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        system->Click();
        Drain();
        EXPECT_EQ(graph.Envelope->OverrideUnitsX, 4);
    });
    // The lock was declared after the graph and is destroyed before it, so the envelope must let
    // go of the pointer first.
    graph.Envelope->Lock = nullptr;
    EXPECT_TRUE(lock.Saw(0, 1000)) << "the mode changed outside a write hold";
    EXPECT_TRUE(lock.Saw(1000, 1004)) << "the units changed outside a write hold";
}

TEST_F(EnvelopeMenuTest, TheUnitsPopUpSetsTheOverrideOfItsOwnAxis)
{
    MEnvelopeGraph graph;
    AddTen(*graph.Envelope);
    // A Y override that differs from the X one shows up any mix of the axes, both in the marked
    // row and in the stored value.
    graph.Envelope->OverrideUnitsY = 5;
    MGraphEditor& editor = ShowWith(graph);
    RightClick(editor, Local(graph, 0.5, 0.9), [&](MEnvelopeGraphMenu& menu) {
        // Each axis's pop-up marks its own current value only.
        const auto open = [&](const char* id, int expectedOn) -> MMenu& {
            ClickOn(*FindById(menu, id));
            auto* popup = dynamic_cast<MMenu*>(module.GetCurrentPopup());
            EXPECT_NE(popup, nullptr);
            // Row 0 removes the override with id 0. Rows 1 to 14 carry the ids 3 to 16, so row 2
            // stands for 4 and row 14 for 16.
            EXPECT_EQ(popup->GetCount(), 15);
            for (int row = 0; row < popup->GetCount(); ++row)
                EXPECT_EQ(popup->GetItem(row)->Id, row == 0 ? 0 : row + 2);
            // Every row shows the same box but the current value's, which shows it ticked. The
            // row under the mouse is highlighted: the mouse rests on row 7 ("8"), left out.
            const MRectT<int> hovered = popup->GetItemRect(7);
            system->MoveMouseTo(*popup,
                                {(hovered.left + hovered.right) / 2, (hovered.top + hovered.bottom) / 2});
            const std::vector<std::string> icons = IconCells(*popup);
            // Turns a value back into its row: 0 stays row 0, 5 gives row 3 and 16 gives row 14.
            const int onRow = expectedOn == 0 ? 0 : expectedOn - 2;
            // An unmarked row serves as the reference picture. Row 1 is used unless it is the
            // marked one, and then row 2 is.
            const std::string& off = icons[onRow == 1 ? 2 : 1];
            for (int row = 0; row < popup->GetCount(); ++row) {
                if (row == 7)
                    continue;
                EXPECT_EQ(icons[row] != off, row == onRow) << row;
            }
            // The pop-up is still open when it is returned, so the caller can pass it straight to
            // choose.
            return *popup;
        };
        const auto choose = [&](MMenu& popup, int row) {
            const MRectT<int> r = popup.GetItemRect(row);
            system->MoveMouseTo(popup, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
            system->Click();
            Drain();
        };
        // Row 14 has the id 16. The Y override of 5 has to survive this change of the X axis.
        choose(open("SnapX", 0), 14);
        EXPECT_EQ(graph.Envelope->OverrideUnitsX, 16);
        EXPECT_EQ(graph.Envelope->OverrideUnitsY, 5);
        // An override gives the editor a renderer for that axis. Setting the override back to 0
        // takes the renderer away, as checked for Y below.
        EXPECT_NE(editor.GraphAxisRendererX, nullptr);
        // X now holds 16, yet the Y pop-up must still mark 5, the value of its own axis.
        choose(open("SnapY", 5), 0);
        EXPECT_EQ(graph.Envelope->OverrideUnitsY, 0);
        EXPECT_EQ(graph.Envelope->OverrideUnitsX, 16);
        EXPECT_EQ(editor.GraphAxisRendererY, nullptr);
        choose(open("SnapX", 16), 0);
        EXPECT_EQ(graph.Envelope->OverrideUnitsX, 0);
    });
}

TEST_F(EnvelopeMenuTest, LockedOnAnEmptyListStillPublishesAChange)
{
    MEnvelopeGraph graph;
    MGraphEditor& editor = ShowWith(graph);
    ChangeCounter counter;
    counter.Listen(*graph.Envelope);
    RightClick(editor, Local(graph, 0.5, 0.5), [&](MEnvelopeGraphMenu& menu) {
        ASSERT_TRUE(menu.LockedCheck->GetCheck() != 0);
        // Read after the opening has already advanced it, so the check covers the click alone. In
        // the counter, the first -1 comes from the opening and the second from the click.
        const int version = graph.Envelope->Version;
        ClickOn(*menu.LockedCheck);
        EXPECT_EQ(menu.LockedCheck->GetCheck(), 0);
        EXPECT_EQ(graph.Envelope->Version, Advanced(version));
        EXPECT_EQ(counter.Items, (std::vector<int>{-1, -1}));
        EXPECT_EQ(graph.Envelope->GetCount(), 0);
    });
}

TEST_F(EnvelopeMenuTest, PointPropertiesApplyToTheListedPointsAndAfterAnOptionToTheSelection)
{
    MEnvelopeGraph graph;
    AddTen(*graph.Envelope);
    for (int i = 0; i < 10; ++i) {
        MEnvelopeItem& point = graph.Envelope->GetPoint(i);
        // Values other than zero make a later clearing visible. The numbers differ between the
        // fields, so a mix-up between them would show.
        point.c = 0.5;
        point.cx = 0.25;
        point.SmoothX1 = point.SmoothX2 = 0.3;
    }
    // Point 3 comes first in the list, and the panels take their state from the first listed
    // point, so the faster-smoothing button starts switched on.
    graph.Envelope->GetPoint(3).SmoothingType = MEnvelopeSmoothingType::Mode2;
    graph.Envelope->GetPoint(4).Flags |= MEnvelopeItem::Locked;
    MGraphEditor& editor = ShowWith(graph);
    MEnvelope& e = *graph.Envelope;
    // Points 3 and 4 selected: the two listed points take the properties, locked or not.
    e.GetPoint(3).Flags |= MEnvelopeItem::Selected;
    e.GetPoint(4).Flags |= MEnvelopeItem::Selected;
    RightClick(editor, Local(graph, 0.5, 0.95), [&](MEnvelopeGraphMenu& menu) {
        ASSERT_EQ(menu.Points.GetCount(), 2);
        EXPECT_TRUE(menu.FasterSmoothingButton->IsSwitchedOn());
        // The button was on, so this click turns it off and gives both listed points the Mode1
        // smoothing that the other eight already have.
        ClickCaptionButton(*menu.FasterSmoothingButton);
        ClickItem(*menu.TypeSelector, MEnvelopeItemType::Sines);
        ClickCaptionButton(*menu.IntegralCurvatureButton);
        ClickCaptionButton(*menu.LockSidesButton);
        ClickCaptionButton(*menu.ProportionalButton);
        // Searched from the smoothing panel because the curvature panel has a "Clear" of its own.
        // Only the smoothing factors go to 0, and cx keeps its 0.25.
        ClickOn(*FindById(*menu.PointPanels[1], "Clear"));
    });
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        const MEnvelopeItem& p = e.GetPoint(i);
        const bool listed = i == 3 || i == 4;
        EXPECT_EQ(p.SmoothingType, MEnvelopeSmoothingType::Mode1);
        EXPECT_EQ(p.Type == MEnvelopeItemType::Sines, listed);
        // One click on each of three buttons clears one bit each, so the listed points lose all of
        // 0x8C while the others keep it. The check on Locked below shows that this bit is left
        // alone.
        EXPECT_EQ(p.Flags & 0x8C, listed ? 0 : 0x8C);
        EXPECT_EQ(p.Has(MEnvelopeItem::Locked), i == 4);
        EXPECT_EQ(p.SmoothX1, listed ? 0 : 0.3);
        EXPECT_EQ(p.cx, 0.25);
    }
    // Opened on one point with nothing selected; an option refills the list with all points.
    e.ClearSelection();
    RightClick(editor, Local(graph, 0.6, 0.4), [&](MEnvelopeGraphMenu& menu) {
        ASSERT_EQ(menu.Points.GetCount(), 1);
        // The list held only the clicked point until now. Using an option rebuilds it from the
        // selection, and an empty selection stands for all ten points, so later property changes
        // reach far more than the point first clicked.
        ClickOn(*menu.ShowPointsCheck);
        EXPECT_EQ(menu.Points.GetCount(), 10);
        ClickOn(*FindById(*menu.PointPanels[0], "Clear"));
    });
    for (int i = 0; i < 10; ++i) {
        // The curvature panel's "Clear" resets both c and cx, and it does so for every point,
        // since the list was refilled before the click.
        EXPECT_EQ(e.GetPoint(i).c, 0);
        EXPECT_EQ(e.GetPoint(i).cx, 0);
    }
}

// --- Tools ------------------------------------------------------------------------------------------

TEST_F(EnvelopeMenuTest, DistributeSpacesTheInnerPointsAndSorts)
{
    MEnvelopeGraph graph;
    MEnvelope& e = *graph.Envelope;
    // With four points from 0 to 1 the gap becomes (1 - 0) / 3, which moves 0.1 to 1/3 and 0.2 to
    // 2/3. The two ends keep their places exactly.
    for (double x : {0.0, 0.1, 0.2, 1.0})
        AddPoint(e, x, 0.5);
    MGraphEditor& editor = ShowWith(graph);
    RightClick(editor, Local(graph, 0.5, 0.9), [&](MEnvelopeGraphMenu& menu) {
        ClickButton(menu, "Distribute points");
        EXPECT_EQ(menu.ModalResult, MModalValue::None);
    });
    EXPECT_EQ(e.GetPoint(0).x, 0);
    EXPECT_DOUBLE_EQ(e.GetPoint(1).x, 1.0 / 3);
    EXPECT_DOUBLE_EQ(e.GetPoint(2).x, 2.0 / 3);
    EXPECT_EQ(e.GetPoint(3).x, 1);

    // Two listed points: nothing moves, but the list is sorted.
    MEnvelopeGraphMenu* shown = nullptr;
    // Moves the first point past the next two, leaving the order 0.9, 1/3, 2/3, 1. Sorting then
    // puts it at index 2.
    e.GetPoint(0).x = 0.9;
    // Built by hand to pass exactly the first and last point. It holds pointers, so it names the
    // same points whatever their index becomes.
    MPointerList<MEnvelopeItem, 0> two;
    two.Add(&e.GetPoint(0));
    two.Add(&e.GetPoint(3));
    system->DoInModal(
        [&](MWindowSystemHeadless&, MControl& w) {
            shown = &dynamic_cast<MEnvelopeGraphMenu&>(w);
            MOnNotifyParams params;
            // The window has no "Distribute points" button for two points, so the handler is
            // called directly.
            shown->OnDistribute(params);
            ClickOn(CloseButton(w));
        },
        "two points");
    // Opens the window without a right click, on the given list. The step above must already be
    // queued, as this call returns only when the window has ended.
    graph.ExecuteMenu(editor, {0, 0}, two, 1);
    EXPECT_EQ(e.GetPoint(2).x, 0.9);
    EXPECT_EQ(e.GetPoint(3).x, 1);
}

TEST_F(EnvelopeMenuTest, MirrorsKeepFixedPointsAndCarryShapes)
{
    struct Point
    {
        double x, y;
        int flags;
        MEnvelopeItemType::Enum type;
    };
    struct MirrorCase
    {
        const char* name;
        const char* button;
        // Both lists are in index order after sorting, so a mirrored point may appear in another
        // place than before.
        std::vector<Point> before, after;
    };
    using T = MEnvelopeItemType::Enum;
    // Traced for "two free": 0.2 becomes 0.8 and 0.6 becomes 0.4, so the second point now comes
    // first and brings its height, flags and type along. In "y", 0.25 becomes 0.75 and 0.12
    // becomes 0.88, while the point with flag 0x02 keeps 0.3.
    const MirrorCase cases[] = {
        {"fixed ends",
         "Mirror X",
         {{0, 0.2, 0x01, T::Mode2}, {0.3, 0.5, 0, T::Saw}, {1, 0.9, 0x01, T::Mode2}},
         {{0, 0.9, 0x01, T::Mode2}, {0.7, 0.5, 0, T::Saw}, {1, 0.2, 0x01, T::Mode2}}},
        {"two free",
         "Mirror X",
         {{0.2, 0.3, 0, T::Sines}, {0.6, 0.7, 0x40, T::Saw}},
         {{0.4, 0.7, 0x40, T::Saw}, {0.8, 0.3, 0, T::Sines}}},
        {"y",
         "Mirror Y",
         {{0.1, 0.25, 0, T::Mode2}, {0.5, 0.12, 0x40, T::Mode2}, {0.9, 0.3, 0x02, T::Mode2}},
         {{0.1, 0.75, 0, T::Mode2}, {0.5, 0.88, 0x40, T::Mode2}, {0.9, 0.3, 0x02, T::Mode2}}},
        {"12 % to 88 %", "Mirror X", {{0.12, 0.5, 0, T::Mode2}}, {{0.88, 0.5, 0, T::Mode2}}},
    };
    for (const MirrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        MEnvelopeGraph graph;
        for (const Point& p : c.before)
            AddPoint(*graph.Envelope, p.x, p.y, p.flags).Type = p.type;
        MGraphEditor& editor = ShowWith(graph);
        // At 0.98 the click is above every point of every case, so the window lists the whole
        // envelope.
        RightClick(editor, Local(graph, 0.5, 0.98), [&](MEnvelopeGraphMenu& menu) {
            ClickButton(menu, c.button);
            // Mirror X refills the list from the selection: still every point.
            EXPECT_EQ(menu.Points.GetCount(), static_cast<int>(c.before.size()));
        });
        ASSERT_EQ(graph.Envelope->GetCount(), static_cast<int>(c.after.size()));
        for (size_t i = 0; i < c.after.size(); ++i) {
            const MEnvelopeItem& p = graph.Envelope->GetPoint(static_cast<int>(i));
            // Results such as 1 - 0.3 need not equal the literal 0.7 bit for bit, so positions get
            // a small tolerance. Flags and types must match exactly.
            EXPECT_NEAR(p.x, c.after[i].x, 1e-12) << i;
            EXPECT_NEAR(p.y, c.after[i].y, 1e-12) << i;
            EXPECT_EQ(p.Flags, c.after[i].flags) << i;
            EXPECT_EQ(p.Type, c.after[i].type) << i;
        }
    }
}

TEST_F(EnvelopeMenuTest, RandomizeMovesEveryPointNotFixedInYByTheGeneratorsDraws)
{
    MEnvelopeGraph graph;
    MEnvelope& e = *graph.Envelope;
    // The range from -1 to 3 is 4 wide, and a point moves by at most a tenth of it, which is the
    // 0.4 used below. A range of width 1 would not show whether the tool scales with it.
    e.MinY = -1;
    e.MaxY = 3;
    const double ys[] = {0.5, 1.0, 2.0, 2.95, 0.0};
    for (int i = 0; i < 5; ++i)
        AddPoint(e, i * 0.25, ys[i], i == 2 ? 0x8E : 0x8C);
    MGraphEditor& editor = ShowWith(graph);
    // The 48-bit state is split for jrand48 with the lowest 16 bits first: 0x5678, 0xABCD, 0x1234.
    const uint64_t seed = 0x1234ABCD5678ULL;
    // The C library's jrand48 runs the same recurrence and hands out the same 32 bits.
    unsigned short state[3] = {static_cast<unsigned short>(seed), static_cast<unsigned short>(seed >> 16),
                               static_cast<unsigned short>(seed >> 32)};
    std::vector<double> expected;
    for (int i = 0; i < 5; ++i) {
        // The point fixed in Y takes no draw. Drawing for it here would shift the numbers expected
        // for points 3 and 4.
        if (i == 2) {
            expected.push_back(ys[i]);
            continue;
        }
        const auto draw = static_cast<uint32_t>(jrand48(state));
        // Maps the 32 bits to the range from -1 up to, but not including, 1. A draw of 0 gives -1
        // and a draw of 2147483648 gives 0.
        const double u = draw / 2147483648.0 - 1;
        // Keeps the result inside the envelope's range. The point at 2.95 with u at 0.5 would
        // reach 3.15 and is held at 3.
        expected.push_back(std::min(3.0, std::max(-1.0, ys[i] + u * 0.4)));
    }
    // Opened on the first point only: every point of the envelope still moves.
    RightClick(editor, Local(graph, 0, 0.5), [&](MEnvelopeGraphMenu& menu) {
        ASSERT_EQ(menu.Points.GetCount(), 1);
        // Set just before the click, so draws taken while the window opened cannot move the
        // sequence.
        MRandT<MRandBase, unsigned int>::Global().SetState(seed);
        ClickButton(menu, "Randomize");
    });
    for (int i = 0; i < 5; ++i)
        EXPECT_DOUBLE_EQ(e.GetPoint(i).y, expected[i]) << i;
}

TEST_F(EnvelopeMenuTest, ClearKeepsFixedPointsDeletesLockedOnesAndCloses)
{
    MEnvelopeGraph graph;
    MEnvelope& e = *graph.Envelope;
    // The points cover each kind: fixed in X, fixed in Y, locked, plain, and plain but unselected.
    // Either fixed bit protects a point from clearing, and the locked bit does not.
    AddPoint(e, 0.1, 0.5, 0x8C | MEnvelopeItem::FixedX | MEnvelopeItem::Selected);
    AddPoint(e, 0.3, 0.5, 0x8C | MEnvelopeItem::FixedY | MEnvelopeItem::Selected);
    AddPoint(e, 0.5, 0.5, 0x8C | MEnvelopeItem::Locked | MEnvelopeItem::Selected);
    AddPoint(e, 0.7, 0.5, 0x8C | MEnvelopeItem::Selected);
    AddPoint(e, 0.9, 0.5); // not selected: not listed
    MGraphEditor& editor = ShowWith(graph);
    ChangeCounter counter;
    counter.Listen(e);
    const int result = RightClick(editor, Local(graph, 0.5, 0.95), [&](MEnvelopeGraphMenu& menu) {
        ASSERT_EQ(menu.Points.GetCount(), 4);
        ClickButton(menu, "Clear points");
    });
    EXPECT_EQ(result, MModalValue::Ok);
    // The locked point at 0.5 and the plain one at 0.7 are gone. The two deletions are published
    // as a single change, so the counter ends at two with the opening included.
    ASSERT_EQ(e.GetCount(), 3);
    EXPECT_EQ(e.GetPoint(0).x, 0.1);
    EXPECT_EQ(e.GetPoint(1).x, 0.3);
    EXPECT_EQ(e.GetPoint(2).x, 0.9);
    EXPECT_EQ(counter.Items.size(), 2u); // opening and clearing
}

TEST_F(EnvelopeMenuTest, TheStepSequencerFromTheMenuReplacesThePointsOnOkOnly)
{
    MEnvelopeGraph graph;
    MEnvelope& e = *graph.Envelope;
    e.BaseValue = 0.25; // the first use fills the steps with it
    AddPoint(e, 0, 0.1, 0x8C | MEnvelopeItem::FixedX);
    AddPoint(e, 1, 0.9, 0x8C | MEnvelopeItem::FixedX);
    MGraphEditor& editor = ShowWith(graph);
    // The step window is found by its type among the shown windows: it is modal over the menu.
    const auto endStepWindow = [&](int value) {
        // Queued before the tool's button is clicked, because that click returns only when the
        // step window has ended. The value is captured by copy since the step runs after
        // endStepWindow has returned and its parameter is gone.
        system->DoInModal(
            [&, value](MWindowSystemHeadless&, MControl& window) {
                auto* button = static_cast<MButton*>(FindControl(window, [value](MControl& c) {
                    auto* b = dynamic_cast<MButton*>(&c);
                    return b != nullptr && b->ModalValue == value;
                }));
                ASSERT_NE(button, nullptr);
                ClickOn(*button);
            },
            "step window");
    };

    // Overwritten at the end of the action, so -2 would mean that the action did not get that far.
    int stillOpen = -2;
    RightClick(editor, Local(graph, 0.5, 0.5), [&](MEnvelopeGraphMenu& menu) {
        endStepWindow(MModalValue::Cancel);
        ClickButton(menu, "Step sequencer");
        // Read inside the action, because RightClick closes a menu that is still open right
        // afterwards.
        stillOpen = menu.ModalResult;
    });
    EXPECT_EQ(stillOpen, MModalValue::None) << "Cancel leaves the menu open";
    ASSERT_EQ(e.GetCount(), 2);
    EXPECT_EQ(e.GetPoint(1).y, 0.9);
    // The steps exist after this first use even though Cancel left the two points as they were.
    EXPECT_EQ(graph.StepCount, 8);

    const int result = RightClick(editor, Local(graph, 0.5, 0.5), [&](MEnvelopeGraphMenu& menu) {
        endStepWindow(MModalValue::Ok);
        ClickButton(menu, "Step sequencer");
    });
    EXPECT_EQ(result, MModalValue::Ok);
    // Eight steps need nine points, from x 0 to 1 at a distance of 0.125. All have the height 0.25
    // that BaseValue gave the steps.
    ASSERT_EQ(e.GetCount(), 9);
    for (int i = 0; i < 9; ++i) {
        EXPECT_DOUBLE_EQ(e.GetPoint(i).x, i / 8.0) << i;
        EXPECT_DOUBLE_EQ(e.GetPoint(i).y, 0.25) << i;
        EXPECT_EQ(e.GetPoint(i).Type, MEnvelopeItemType::Stairs) << i;
    }
    EXPECT_NE(e.GetPoint(0).Flags & MEnvelopeItem::FixedX, 0) << "the ends keep their fixed bits";
    EXPECT_NE(e.GetPoint(8).Flags & MEnvelopeItem::FixedX, 0);
}

TEST_F(EnvelopeMenuTest, InsertPutsAPointAtTheClickAndClosesAlsoWhenFull)
{
    // With a maximum of ten there is room for a fifth point. With four the envelope is already
    // full.
    for (const int maximum : {10, 4}) {
        SCOPED_TRACE(maximum);
        MEnvelopeGraph graph;
        MEnvelope& e = *graph.Envelope;
        AddPoint(e, 0.1, 0.2);
        AddPoint(e, 0.4, 0.6);
        AddPoint(e, 0.9, 0.2);
        AddPoint(e, 1.0, 0.2);
        graph.MaxPointCount = maximum;
        MGraphEditor& editor = ShowWith(graph);
        // The curve is near 0.36 at x 0.7, so this place lies well off it and the new point has to
        // take its height from the click.
        const MVector2DT<int> at = Local(graph, 0.7, 0.9);
        const int result = RightClick(editor, at, [&](MEnvelopeGraphMenu& menu) {
            MButton* insert = FindButton(menu, "Insert points");
            ASSERT_NE(insert, nullptr);
            EXPECT_EQ(insert->IsEnabled(), maximum > 4);
            if (insert->IsEnabled()) {
                ClickOn(*insert);
                // Leaves the action only. RightClick then finds the window already ended and does
                // not look for its Close button.
                return;
            }
            // A disabled button takes no click; the tool itself refuses the point.
            MOnNotifyParams params;
            menu.OnInsertPoints(params);
        });
        EXPECT_EQ(result, MModalValue::Ok);
        if (maximum == 4) {
            EXPECT_EQ(e.GetCount(), 4);
            continue;
        }
        ASSERT_EQ(e.GetCount(), 5);
        // The new point sits between those at 0.4 and 0.9, so its index is 2. Its place is
        // compared with the clicked pixel turned back into units, because Local dropped the
        // fraction.
        EXPECT_NEAR(e.GetPoint(2).x, graph.PosToX(editor, at.x, 0), 1e-12);
        EXPECT_NEAR(e.GetPoint(2).y, graph.PosToY(editor, at.y, 0), 1e-12);
        // The index of the new point is 2, but the first contact must stay at -1, so no contact is
        // left holding the point.
        EXPECT_EQ(graph.Contacts[0].Index, -1);
    }
}

TEST_F(EnvelopeMenuTest, TheEditorsManualDocumentsTheWindowOnTheSelection)
{
    DocumentationSettings settings(1);
    // Marked texts appear in the page as their name in brackets, which is why the page is searched
    // for "[F_Expressions]" below.
    settings.AddMarkedTexts({"F_Expressions"});
    MEnvelopeGraph graph;
    AddTen(*graph.Envelope);
    MGraphEditor& editor = ShowWith(graph);
    // The manual pictures a window at its smallest size, which the test's window, sized by
    // hand, has only once it detects one.
    editor.MinClientSize = {360, 240};
    editor.Window->SetFlag(MControlFlags::AutoDetectMinimalSize, true);
    editor.Window->DetectMinimalSize();
    std::string page;
    std::string path;
    try {
        // The call returns the path of the page it wrote. A failure is caught so that its message
        // appears in the test report.
        path = editor.Window->GenerateDoc(0).GetSTDString();
    } catch (const MException& e) {
        FAIL() << e.message.GetSTDString();
    }
    for (const std::string& line : ReadLines(path))
        page += line + "\n";
    // The window's section with the help of its controls, the point tools and the panels included.
    for (const char* text : {"Envelope graph menu", "Distribute points</", "makes all points equally spaced",
                             "lets you generate points based on a mathematic formula", "[F_Expressions]",
                             "makes the smoothing factor equal on both sides"})
        EXPECT_NE(page.find(text), std::string::npos) << text;
    // The documentation pass shows no window for long: nothing is left open.
    EXPECT_EQ(system->GetModalDepth(), 0);
    // Besides having ended, the window must be gone from the desktop's tree of controls.
    EXPECT_EQ(FindById(module.GetDesktop(), "EnvelopeMenu"), nullptr);

    // Switched to 2, graphs document nothing of their own.
    DocumentationSettings off(2);
    // The string is reused, and without emptying it the text of the first page would still be
    // found.
    page.clear();
    for (const std::string& line : ReadLines(editor.Window->GenerateDoc(0).GetSTDString()))
        page += line + "\n";
    EXPECT_EQ(page.find("Envelope graph menu"), std::string::npos);
}

// The expression evaluator's help, as the help window composes it, carries the manual of the
// formula language, which names every function and constant the parser accepts.
TEST_F(EnvelopeMenuTest, TheExpressionHelpListsWhatTheParserAccepts)
{
    MEnvelopeGraph graph;
    MGraphEditor& editor = ShowWith(graph);
    std::string body;
    RightClick(editor, Local(graph, 0.5, 0.9), [&](MEnvelopeGraphMenu& menu) {
        MButton* button = FindButton(menu, "Expression evaluator");
        ASSERT_NE(button, nullptr);
        // Asks for the text directly, so no help window has to be opened over the menu.
        body = module.GetHelpBody(MHelpReason::Key, *button).GetSTDString();
    });
    EXPECT_NE(body.find("lets you generate points based on a mathematic formula"), std::string::npos);
    EXPECT_NE(body.find("<name>Expressions</name> are formulas"), std::string::npos) << body;
    // Walks the parser's own table, so an operator added there without a word in the manual fails
    // here. Entries with a function are looked up with an opening bracket after the name, the
    // others by the name alone.
    for (const MExpression::OperatorDescriptor& entry : MExpression::OperatorDescriptors) {
        const std::string name = entry.Name;
        EXPECT_NE(body.find(entry.Function != 0 ? name + "(" : name), std::string::npos) << name;
    }
    // The space in front means a constant counts only where it begins a word, not in the middle of
    // a longer one.
    for (const char* constant : {"pi", "e", "ln2", "sqrt2"})
        EXPECT_NE(body.find(std::string(" ") + constant), std::string::npos) << constant;
}

// --- Point-type icons -----------------------------------------------------------------------------

struct PenMove
{
    // 'D' puts a dot at the position and leaves the pen where it is. Any other letter draws a line
    // there and moves the pen.
    char op;
    double x, y;
};

/// The moves of every icon as the Python model of the formulas writes them.
std::vector<std::vector<PenMove>> ModelMoves()
{
    // Needs VANTREEL_SOURCE_DIR in the environment, set to the root of the source tree.
    const std::string script =
        std::string(std::getenv("VANTREEL_SOURCE_DIR")) + "/tests/editors/envelope_type_icons.py";
    // The quotes keep a path with spaces in one piece for the shell. python3 has to be on the
    // search path.
    FILE* pipe = popen(("python3 '" + script + "'").c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    std::string text;
    char buffer[4096];
    while (pipe != nullptr && fgets(buffer, sizeof buffer, pipe) != nullptr)
        text += buffer;
    if (pipe != nullptr) {
        // pclose waits for the script and gives its exit status, so a script that broke off is
        // reported here and not only as a wrong number of icons.
        EXPECT_EQ(pclose(pipe), 0);
    }
    std::vector<std::vector<PenMove>> icons;
    std::istringstream in(text);
    std::string word;
    // The text is a row of icons: "type" and a number, then moves of one letter and two numbers,
    // then "end". The number is read but not used, so icons are indexed by their order in the
    // output.
    while (in >> word) {
        if (word == "type") {
            int type = 0;
            in >> type;
            icons.emplace_back();
            continue;
        }
        if (word == "end")
            continue;
        // Read as words first because strtod accepts every form of C number, hexadecimal floats
        // included.
        std::string x, y;
        in >> x >> y;
        // Relies on a "type" word having come first, since without one there is no icon to add the
        // move to.
        icons.back().push_back({word[0], std::strtod(x.c_str(), nullptr), std::strtod(y.c_str(), nullptr)});
    }
    return icons;
}

void DrawMoves(MAlphaMask& mask, const std::vector<PenMove>& moves)
{
    mask.Create({EnvelopeTypeIcons::kSize, EnvelopeTypeIcons::kSize});
    // Lines and dots add to the coverage already there, so the mask has to start from zero.
    mask.Fill(0);
    // The pen starts near the lower left corner, 3 pixels in from the edges of a 48-pixel mask.
    // The first line begins here, so this has to agree with the start used for the real icons.
    double x = 3, y = 45;
    for (const PenMove& move : moves) {
        if (move.op == 'D') {
            // A dot is placed on whole pixels, with the fraction dropped, while lines keep their
            // fractional ends. Neither x nor y changes, so the next line goes on from the previous
            // one.
            mask.FillCircle({static_cast<int>(move.x), static_cast<int>(move.y)}, 2, MAlphaOp::Add{255});
            continue;
        }
        mask.LineF({x, y}, {move.x, move.y}, MAlphaOp::Add{255});
        x = move.x;
        y = move.y;
    }
}

/// The coverage as rows of characters: ' ' none, '.' partial, '#' full.
std::string Picture(const MAlphaMask& mask)
{
    std::string rows;
    for (int y = 0; y < mask.GetHeight(); ++y) {
        for (int x = 0; x < mask.GetWidth(); ++x) {
            // Coverage is stored row by row without padding: in a mask 48 wide, pixel (5, 2) is
            // byte 101.
            const uint8_t v = mask.GetData()[y * mask.GetWidth() + x];
            rows += v == 0 ? ' ' : v == 255 ? '#' : '.';
        }
        rows += '\n';
    }
    return rows;
}

TEST_F(EnvelopeMenuTest, TypeIconsEqualTheModelOfTheirFormulas)
{
    const auto model = ModelMoves();
    // An assertion and not an expectation, since the loop below indexes the model with 0 to 12.
    ASSERT_EQ(model.size(), 13u);
    MEnvelopeGraph graph;
    AddTen(*graph.Envelope);
    MGraphEditor& editor = ShowWith(graph);
    RightClick(editor, Local(graph, 0.5, 0.9), [&](MEnvelopeGraphMenu& menu) {
        for (int type = 0; type < 13; ++type) {
            SCOPED_TRACE(MEnvelopeItemType::Names[type]);
            const MAlphaMask& icon = menu.TypeIcons[type];
            // The byte comparison reads 48 times 48 bytes from both masks, so the size must be
            // certain first.
            ASSERT_EQ(icon.GetWidth(), 48);
            ASSERT_EQ(icon.GetHeight(), 48);
            MAlphaMask expected;
            DrawMoves(expected, model[type]);
            const int bytes = 48 * 48;
            // Counts the differing bytes so that one failure sums up the icon instead of up to
            // 2304 separate ones. The two pictures are built only when the check fails.
            int differing = 0;
            for (int i = 0; i < bytes; ++i)
                differing += icon.GetData()[i] != expected.GetData()[i];
            EXPECT_EQ(differing, 0) << "model:\n" << Picture(expected) << "drawn:\n" << Picture(icon);
            const int dots = static_cast<int>(std::count_if(model[type].begin(), model[type].end(),
                                                            [](const PenMove& m) { return m.op == 'D'; }));
            // Together with type 3 in the check below, types 0 to 5 have exactly one dot and types
            // 6 to 12 have none.
            const bool middleDot = type <= 2 || type == 4 || type == 5;
            EXPECT_EQ(dots, middleDot || type == 3 ? 1 : 0);
        }
        // The selector's items show them.
        EXPECT_EQ(menu.TypeSelector->GetItemCount(), 13);
    });
}

} // namespace
