// Screenshots of small windows of texts and buttons from the headless window system, compared
// with golden pictures (GoldenSupport.h).

#include "gui/controls/MRepeaterButton.h"
#include "gui/controls/MStatic.h"
#include "gui/core/MControlHelpers.h"
#include "gui/layouts/MLayoutGrid.h"

#include "tests/platform/headless/ButtonFixture.h"
#include "tests/platform/headless/GoldenSupport.h"

#include <cstdlib>
#include <string>

namespace {

class Golden : public ButtonFixture
{
protected:
    Golden()
    {
        style.Backgrounds[MControlType::Window] = MColor(236, 236, 232, 255);
        style.Backgrounds[MControlType::Button] = MColor(196, 206, 222, 255);
        style.ShapeColour = MColor(40, 70, 120, 255);
    }
    void ExpectGolden(MControl& window, const char* name) { ::ExpectGolden(*system, window, name); }
};

TEST_F(Golden, AnOkCancelDialogWithTextsAndALabelledValue)
{
    MWindow& w = MakeDialog("dialog");
    auto* title = new MStatic(w, "title", MContent("Update available", 24), 1);
    title->Font = MStdFont::Bold;
    w.Layouts[0]->Add(*title);
    auto* body = new MStaticMultiLine(w, "body", MContent("Version 2.4 fixes # the installer.", 8));
    w.Layouts[0]->Add(*body);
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
    system->ReleaseButton(MEventTranslator::LeftButton);
}

} // namespace
