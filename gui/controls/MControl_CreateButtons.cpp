// The creation helpers of MControl that build buttons and knobs: they live with the standard
// controls, which the control core does not know.

#include "gui/controls/MButton.h"
#include "gui/controls/MControlValueVerticalDragging.h"
#include "gui/core/MControl.h"
#include "gui/layouts/MLayoutGrid.h"
#include "gui/layouts/MLayoutSide.h"
#include "kernel/MException.h"
#include "kernel/MStringFormatter.h"

namespace {

bool ShowsSomething(const MContent& content)
{
    const MContentData* data = content.GetData();
    if (data == nullptr)
        return false;
    return data->ContentFlags.Has(MContentData::HasImage) || data->ContentFlags.Has(MContentData::HasSTML) ||
           (data->ContentFlags.Has(MContentData::HasText) && !data->Text.IsEmpty());
}

// The standard content (text, icon left of it) unless the given one shows something.
MContent ChooseContent(const MContent& given, const MStringT<60>& text, MStdIcon::Enum icon)
{
    return ShowsSomething(given) ? given : MContent(text, icon, MSide::Right);
}

// A new bottom side layout, moved to the front of the control's layouts once filled.
class BottomRow
{
public:
    explicit BottomRow(MControl& control) : mControl(control), mLayout(new MLayoutBottom(control)) {}
    ~BottomRow()
    {
        MList<MLayout, 0>& layouts = mControl.Layouts;
        const int last = layouts.GetCount() - 1;
        if (last <= 0 || layouts[last] != mLayout)
            return;
        layouts.Delete(last, /*keep=*/1);
        layouts.Insert(0, mLayout);
    }
    BottomRow(const BottomRow&) = delete;
    BottomRow& operator=(const BottomRow&) = delete;

private:
    MControl& mControl;
    MLayout* mLayout;
};

} // namespace

MKnob* MControl::CreateLabelKnob(MContent content, const MStringT<60>& id, MValue* value, char owns)
{
    auto* knob = new MKnob(*this, id, content.GetText(), value, owns);
    MLayout* layout = Layouts.GetCount() > 0 ? Layouts[Layouts.GetCount() - 1] : new MLayoutGrid(*this, 2, 0);
    layout->Add(*knob);
    layout->SetHSpan(*knob, 2, 1);
    return knob;
}

MButton* MControl::CreateModalButton(const MContent& content, int modalValue, char isDefault)
{
    // Checked in every build: without a layout the button would join Layouts[-1].
    if (Layouts.GetCount() == 0)
        throw MException(
            "", MStringFormatter("The control \"{0}\" has no layout for a modal button.").arg(ID), 0);
    auto* button = new MButton(*this, MStringT<60>(), content);
    button->MinClientSize.y = 24;
    button->ModalValue = modalValue;
    if (isDefault)
        button->SetDefault();
    Layouts[Layouts.GetCount() - 1]->Add(*button);
    return button;
}

MButton* MControl::CreateOkCancelButtons(int defaultButton, MButton** ok, const MContent& okContent,
                                         const MContent& cancelContent)
{
    const BottomRow row(*this);
    MButton* okButton = CreateModalButton(ChooseContent(okContent, "Ok", MStdIcon::Ok), MModalValue::Ok,
                                          defaultButton == 0 ? 1 : 0);
    if (ok != nullptr)
        *ok = okButton;
    return CreateModalButton(ChooseContent(cancelContent, "Cancel", MStdIcon::Cancel), MModalValue::Cancel,
                             defaultButton == 1 ? 1 : 0);
}

MButton* MControl::CreateCloseButton(const MContent& content)
{
    const BottomRow row(*this);
    return CreateModalButton(ChooseContent(content, "Close", MStdIcon::Close), MModalValue::Ok, 1);
}

MButton* MControl::CreateOkButton(const MContent& content)
{
    const BottomRow row(*this);
    return CreateModalButton(ChooseContent(content, "Ok", MStdIcon::Ok), MModalValue::Ok, 1);
}
