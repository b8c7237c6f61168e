// Screenshots of small windows of texts and buttons from the headless window system, compared
// with golden pictures (GoldenSupport.h).

#include "gui/controls/MCheckBox.h"
#include "gui/controls/MRepeaterButton.h"
#include "gui/controls/MSplitter.h"
#include "gui/controls/MTabSet.h"
#include "gui/controls/MStatic.h"
#include "gui/core/MControlHelpers.h"
#include "gui/layouts/MLayoutGrid.h"

#include "tests/platform/headless/ButtonFixture.h"
#include "tests/platform/headless/GoldenSupport.h"

namespace {

// Sets the style's colours in its constructor, before a test builds a window, so that the pictures
// rest on known values. A change to one of these colours changes the pictures that use it.
class Golden : public ButtonFixture
{
protected:
    Golden()
    {
        style.Backgrounds[MControlType::Window] = MColor(236, 236, 232, 255);
        style.Backgrounds[MControlType::Button] = MColor(196, 206, 222, 255);
        style.ShapeColour = MColor(40, 70, 120, 255);
    }

    void ExpectGolden(MControl& window, const char* name) { ExpectGoldenPicture(*system, window, name); }
};

TEST_F(Golden, AnOkCancelDialogWithTextsAndALabelledValue)
{
    MWindow& w = MakeDialog("dialog");
    auto* title = new MStatic(w, "title", MContent("Update available", 24), 1);
    title->Font = MStdFont::Bold;
    w.Layouts[0]->Add(*title);
    auto* body = new MStaticMultiLine(w, "body", MContent("Version 2.4 fixes # the installer.", 8));
    w.Layouts[0]->Add(*body);
    // The pointer isn't kept: a layout attaches itself to the window it is built on, as the check
    // box test shows by reaching its second one through Layouts[1].
    new MLayoutGrid(w, 2, 0);
    auto* size = new MStatic(w, "size", MContent("48 MB", 24), 1);
    w.CreateLabelForControl<MLabel>(MContent("Download:", 24), *size);
    w.CreateOkCancelButtons(0, nullptr, MContent(), MContent());
    w.Show();
    ExpectGolden(w, "content_dialog");
}

TEST_F(Golden, FramelessToolButtonsAndAVerticalText)
{
    MWindow& w = MakeDialog("tools");
    auto* side = new MStatic(w, "side", MContent("", 24), 0);
    // The constructor gets an empty text because the words are set as vertical text instead.
    side->SetVerticalText("Tools", 1);
    side->ContentOpacity = 255;
    w.Layouts[0]->Add(*side);
    const char* const names[] = {"Play", "Stop", "Loop"};
    const MStdIcon::Enum icons[] = {MStdIcon::Play, MStdIcon::Stop, MStdIcon::Repeat};
    MButton* buttons[3];
    for (int i = 0; i < 3; ++i) {
        buttons[i] = &AddButton(w, names[i], MContent(MStringT<60>(names[i]), icons[i], MSide::Right));
        buttons[i]->SetShowBackground(0);
    }
    auto* more = new MRepeaterButton(w, "more", MContent("More", 24));
    w.Layouts[0]->Add(*more);
    w.Show();
    // The second is held down: the frameless highlight in the shape's contrast colour.
    system->MoveMouseTo(*buttons[1]);
    system->PressButton(MEventTranslator::LeftButton);
    ExpectGolden(w, "content_tools");
    // Released only after the comparison, because the picture has to show the button held down.
    system->ReleaseButton(MEventTranslator::LeftButton);
}

TEST_F(Golden, TabsOverASplitterOfPanels)
{
    // The metrics are set before the window is built, so that its first layout already uses them.
    style.Metrics[MStyleMetrics::TabSetLeftSize] = 6;
    style.Metrics[MStyleMetrics::TabSetRightSize] = 6;
    style.Metrics[MStyleMetrics::TabSetOverlapSize] = 2;
    style.Metrics[MStyleMetrics::VSplitterSize] = 3;
    style.Metrics[MStyleMetrics::HSplitterSize] = 3;
    style.Backgrounds[MControlType::Panel] = MColor(250, 250, 246, 255);
    MWindow& w = MakeDialog("tabsplit");
    auto* tabs = new MTabSet(w, "tabs", 1);
    // Takes spare width but no spare height, which leaves the rest of the window to the splitter.
    tabs->LayoutRatio = {100, 0};
    w.Layouts[0]->Add(*tabs);
    for (const char* name : {"Plug-ins", "Add-ons", "Settings"})
        tabs->AddButton(MContent(name, 24), nullptr, 0);
    auto* split = new MSplitter(w, "split", 0);
    w.SetClientLayout(split);
    split->SetCount({2, 2});
    for (int i = 0; i < 4; ++i) {
        auto* panel = new MPanel(*split, "cell", 1);
        // The minimal width depends on the column: 40 for i = 0 and 2, 70 for i = 1 and 3. Unequal
        // columns make a swap of cells visible.
        panel->MinClientSize = {40 + 30 * (i % 2), 24};
        // Cells are given as column, then row: i = 2 goes to {0, 1} and i = 3 to {1, 1}.
        split->SetCell({i % 2, i / 2}, panel);
    }
    tabs->SetSelected(MTypeStorage<int, int>::Value(1), 0);
    w.Show();
    // The selected tab is filled and framed, the others framed; the column bar is held down.
    const MRectT<int> frame = system->GetRecord(w)->Frame;
    // The mouse takes screen coordinates, while the splitter's position counts from the window, so
    // the frame's corner is added. The frame is read after Show, once the window is in place.
    system->MoveMouse({frame.left + split->AbsolutePosition.x + split->GetColumnBarStart(0) + 3,
                       frame.top + split->AbsolutePosition.y + 5});
    system->PressButton(MEventTranslator::LeftButton);
    ExpectGolden(w, "tabs_splitter");
    system->ReleaseButton(MEventTranslator::LeftButton);
}

TEST_F(Golden, CheckBoxesInEachStateAndARadioGroup)
{
    MWindow& w = MakeDialog("checks");
    const char* const labels[] = {"Off", "On", "Grayed", "Disabled"};
    for (int i = 0; i < 4; ++i) {
        // The first three boxes take their index as state: 0 off, 1 on, 2 grayed. The fourth would
        // get 3, so it is given 1 and shows a checked box that is disabled.
        auto* box = new MCheckBox(w, labels[i], MContent(MStringT<60>(labels[i]), MSet<char>(24)),
                                  MTypeStorage<char, char>::Value(static_cast<char>(i == 3 ? 1 : i)));
        w.Layouts[0]->Add(*box);
        if (i == 3)
            box->SetEnabled(0);
    }
    new MLayoutLeft(w);
    // A local that has to live until the picture is taken, so it stands outside the loop that
    // fills it.
    MCheckBoxGroup group;
    for (const char* label : {"Left", "Right"}) {
        auto* box = new MCheckBox(w, label, MContent(MStringT<60>(label), MSet<char>(24)),
                                  MTypeStorage<char, char>::Value(1));
        // Index 1 is the MLayoutLeft just built; the four boxes above went into the dialog's own
        // layout at index 0.
        w.Layouts[1]->Add(*box);
        group.Add(*box);
    }
    w.Show();
    ExpectGolden(w, "content_checkboxes");
}

} // namespace
