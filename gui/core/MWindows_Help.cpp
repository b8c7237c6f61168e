#include "gui/core/MWindows.h"

#include "gui/controls/MCaptionButton.h"
#include "gui/core/MControl.h"
#include "io/MVariant.h"
#include "xml/MXmlItem.h"

const char* const MControl::HelpInfoTemplate =
    "<tagset name=\"name\"><l1><cred></tagset><tagset name=\"shortcut\"><p><cgreen></tagset>"
    "<tagset name=\"shortcutnop\"><cgreen></tagset><tagset name=\"control\"><cgreen></tagset>"
    "<tagset name=\"value\"><cgreen></tagset><tagset name=\"reference\"><cred><i></tagset>"
    "<tagset name=\"symbol\"><cgreen></tagset><tagset name=\"example\"><i></tagset>"
    "<tagset name=\"range\"><cgreen></tagset><tagset name=\"module\"><b><cred></tagset>";

namespace {
constexpr char kHelpEntryStart[] = "<p><s/><left>";
} // namespace

void MWindowsModule::GenerateScreenshot(MControl& control)
{
    control.GenerateScreenshot();
}

MStringT<60> MWindowsModule::GetSubControlHelp(MHelpReason::Enum reason, MControl& control)
{
    namespace F = MControlFlags;
    MStringT<60> result;
    if (!control.HasFlag(F::ShowSubControlHelp))
        return result;
    for (const MCaptionButton* button : control.UserCaptionButtons) {
        if ((button->CaptionFlags & MCaptionButton::Visible) == 0 || button->HelpText.IsEmpty())
            continue;
        result << MStringT<60>(kHelpEntryStart) << button->HelpText;
    }
    for (MControl* child : control.Children) {
        if (!child->HasFlag(F::Visible))
            continue;
        if (child->HasFlag(F::HelpRoot)) {
            result << GetSubControlHelp(reason, *child);
            continue;
        }
        if (!child->HasFlag(F::ListInParentHelp))
            continue;
        MXmlItem help;
        child->GetHelpInfo(help);
        const MStringAndHashT<24> info{MStringT<60>(MControl::HelpInfoInstanceAttribute)};
        if (!help.HasAttribute(info))
            continue;
        const MStringT<60> text = help.GetAttribute(info, MStringT<60>());
        if (text.IsEmpty() || result.SearchT(text, 0) >= 0)
            continue;
        result << MStringT<60>(kHelpEntryStart) << text;
    }
    return result;
}
