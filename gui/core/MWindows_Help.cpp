/*
 * Builds the help text of a control as tagged markup and shows it in a window. DoHelp asks
 * GetHelpBody for the text. That climbs from the control to the one answering for it, gathers
 * their help attributes in one XML item and passes this, with the sub-control list, to
 * ComposeHelpBody. DoHelp then puts the tag definitions in front, loads the result as a document
 * and, if the help window returns true, opens generated documentation for the answering control.
 */
#include "gui/core/MWindows.h"

#include "gui/content/MSTML.h"
#include "gui/controls/MCaptionButton.h"
#include "gui/core/MControl.h"
#include "gui/dialogs/MMessageDialogWindow.h"
#include "io/MFile.h"
#include "io/MVariant.h"
#include "kernel/MException.h"
#include "kernel/MStringFormatter.h"
#include "xml/MXmlItem.h"
#include "xml/MXmlItemIterators.h"

const char* const MControl::HelpInfoTemplate =
    "<tagset name=\"name\"><l1><cred></tagset><tagset name=\"shortcut\"><p><cgreen></tagset>"
    "<tagset name=\"shortcutnop\"><cgreen></tagset><tagset name=\"control\"><cgreen></tagset>"
    "<tagset name=\"value\"><cgreen></tagset><tagset name=\"reference\"><cred><i></tagset>"
    "<tagset name=\"symbol\"><cgreen></tagset><tagset name=\"example\"><i></tagset>"
    "<tagset name=\"range\"><cgreen></tagset><tagset name=\"module\"><b><cred></tagset>";

namespace {
constexpr char kHelpEntryStart[] = "<p><s/><left>";
constexpr char kHelpMessageStart[] = "<p><s/>";
constexpr char kHintStart[] = "<p/><p><i><cgreen>";
constexpr char kHint[] =
    "Move mouse cursor on a control and press F1 to get detailed info about it. If the F1 key "
    "is captured by another application, try using Ctrl+F1 or Ctrl+H.";
constexpr char kHintEnd[] = "</cgreen></i>";
constexpr char kHeadingStart[] = "<center invert=1 singleline=1><l2>";
constexpr char kNoHelp[] = "Sorry, no help is defined for this control.";

MStringT<60> HelpText(const MXmlItem& help, const char* name)
{
    return help.GetAttribute(MStringAndHashT<24>(MStringT<60>(name)), MStringT<60>());
}

bool HasHelpAttribute(const MXmlItem& help, const char* name)
{
    return help.HasAttribute(MStringAndHashT<24>(MStringT<60>(name)));
}

// The window the help of control opens over: its window, or the control itself while it is in none.
MControl& HelpWindowParent(MControl& control)
{
    return control.Window != nullptr ? *control.Window : control;
}

// The body of the help window: the message, the sub-control help with the hint, the kind's usage.
MStringT<60> ComposeHelpBody(MXmlItem& help, const MStringT<60>& subControlHelp)
{
    MStringT<60> body;
    // Presence decides here, not content: an instance attribute with an empty text still adds the
    // start tags, so the body then no longer counts as empty.
    if (HasHelpAttribute(help, MControl::HelpInfoInstanceAttribute))
        body << MStringT<60>(kHelpMessageStart) << HelpText(help, MControl::HelpInfoInstanceAttribute);
    if (!subControlHelp.IsEmpty())
        body << subControlHelp << MStringT<60>(kHintStart) << MStringT<60>(kHint) << MStringT<60>(kHintEnd);
    const MStringT<60> itemName(MControl::HelpInfoControlItemElement);
    const bool hasKind = HasHelpAttribute(help, MControl::HelpInfoControlAttribute);
    // With neither a kind text nor a usage item, the message goes back without headings; it is
    // empty if no help was given at all.
    if (!hasKind && help.GetExistingSubItem(itemName) == nullptr)
        return body;
    if (!body.IsEmpty()) {
        MStringT<60> meaning(kHeadingStart);
        meaning << MStringT<60>("Control meaning</l2></center><left>") << body << MStringT<60>("<p/>");
        body = meaning;
    }
    body << MStringT<60>(kHeadingStart) << MStringT<60>("General control usage</l2></center><tr><td><left>");
    if (hasKind)
        body << HelpText(help, MControl::HelpInfoControlAttribute);
    MXmlItem::IteratorName item;
    // The step sits in the condition, so it also runs before the first pass; Reset has to leave
    // the iterator ahead of the first item.
    for (item.Reset(help, itemName); ++item;)
        body << MStringFormatter(MStringT<60>("<li>{0}</li>"))
                    .arg(item.GetCurrent()->GetValue().GetString())
                    .GetText();
    body << MStringT<60>("</td></tr>");
    return body;
}
} // namespace

MStringT<60> MWindowsModule::GetHelpBody(MHelpReason::Enum reason, MControl& control, MControl** helpControl)
{
    // Attributes set further up the climb replace those below; usage lines add up, innermost first.
    MXmlItem help;
    MControl* c = &control;
    // The climb ends at a window, at a control with no parent or at one without UseParentHelp.
    // Example: for a button in a panel in a window, with the flag on button and panel, the loop
    // collects those two, the call after it adds the window, and c ends as the window.
    while (c->Window != c && c->Parent != nullptr && c->HasFlag(MControlFlags::UseParentHelp)) {
        c->GetHelpInfo(help);
        c = c->Parent;
    }
    c->GetHelpInfo(help);
    if (helpControl != nullptr)
        *helpControl = c;
    return ComposeHelpBody(help, GetSubControlHelp(reason, *c));
}

void MWindowsModule::DoHelp(MHelpReason::Enum reason, MControl* control)
{
    if (control == nullptr)
        return;
    MControl* helpControl = control;
    const MStringT<60> body = GetHelpBody(reason, *control, &helpControl);
    MControl& parent = HelpWindowParent(*helpControl);
    if (body.IsEmpty()) {
        // Only the Button reason gets the apology; for other reasons an empty body opens no
        // window.
        if (reason == MHelpReason::Button)
            MShowDetailsWithGenerate(parent, MContent(kNoHelp, 24), MStringT<60>("Help"), 1);
        return;
    }
    MStringT<60> full(MControl::HelpInfoTemplate);
    full << body;
    std::unique_ptr<MSTML> document = MSTML::Create();
    document->Load(full);
    const MContent content(std::move(document));
    // The help window may outlive nothing: a control deleted while it was open is not documented.
    MControlWatch alive(helpControl);
    // A false result ends the method before helpControl is used again; after a true one the watch
    // has to confirm that it still exists, as GenerateDoc is called on it.
    if (!MShowDetailsWithGenerate(parent, content, MStringT<60>("Help"), 1) || !alive.IsAlive())
        return;
    try {
        MFile::ExecuteWWW(helpControl->GenerateDoc(0));
    } catch (const MException& e) {
        MShowError(helpControl, MContent(e.message, 24), MStringT<60>());
    }
}

void MWindowsModule::GenerateScreenshot(MControl& control)
{
    control.GenerateScreenshot();
}

void MWindowsModule::GenerateDocPDF(MControl& control)
{
    control.GenerateDocPDF();
}

void MWindowsModule::GenerateControlStructure(MControl& control)
{
    control.GenerateControlStructure();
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
        // A help root adds its list instead of its own text, and only if it carries
        // ShowSubControlHelp itself. Its entries are appended whole, without the search for
        // repeats below.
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
        // The search covers the whole list so far, so repeats and parts of longer entries are
        // dropped: "Gain" after "Gain of the output" is left out, while in the other order both
        // appear.
        if (text.IsEmpty() || result.SearchT(text, 0) >= 0)
            continue;
        result << MStringT<60>(kHelpEntryStart) << text;
    }
    return result;
}
