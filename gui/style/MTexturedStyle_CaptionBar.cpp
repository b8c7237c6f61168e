/*
 * Builds and keeps up to date the row of text and buttons shown in a control's caption band, and
 * answers double clicks on it. InitControl makes one ControlCaptionInstance per captioned control
 * and stores it in the control's Tags; its Update then lays the panel out afresh, reusing buttons
 * made earlier. ManageButton puts each shown button into the row that Update has just created, so
 * it depends on being called from there. A caption button finds its control through a link object
 * in its own Tags, which DestroyControl removes before it deletes the panel. Double clicks on the
 * text's room go to the panel, which queues an event that ends in OnCaptionClick.
 */
#include "gui/style/MTexturedStyle_CaptionBar.h"

#include "graphics/MFont.h"
#include "gui/controls/MCaptionButton.h"
#include "gui/core/MMeasuringDrawer.h"
#include "gui/layouts/MContainers.h"
#include "gui/layouts/MLayoutSide.h"
#include "kernel/MEventProcessor.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace {

using CCI = MTexturedStyle::ControlCaptionInstance;
namespace CF = MControlFlags;

/// The option bits of a control's CaptionButtons.
enum : uint8_t
{
    // Update tests these bits. Close, minimise and maximise also need a top-level control, while
    // the help bit counts on nested controls too.
    kCaptionClose = 1,
    kCaptionMaximize = 2,
    kCaptionMinimize = 4,
    kCaptionHelp = 8
};

/// What the bar's own controls share: no focus, no saved state, no place in the control
/// structure, and the caption-part mark.
void MakeCaptionPart(MControl& control)
{
    control.SetFlag(CF::TabStop | CF::InControlStructure, false);
    control.SetFlag(CF::CaptionPart, true);
    control.SetFlag2(MControlFlags2::EnableSaveState, false);
}

} // namespace

// --- The bar's controls ------------------------------------------------------------------------------

CCI::MCaptionPanel::MCaptionPanel(MControl& control) : MPanel(control, "CaptionPanel", 0)
{
    MakeCaptionPart(*this);
    // Placed in the caption band, outside the control's client area and layouts, at the size
    // the bar's update gives it.
    SetFlag(CF::OverlayControl, true);
    SetFlag(CF::ResetSizeOnReinitialize, false);
    LayoutRatio = {0, 0};
    Dummy = new MCaptionContentDummy(*this);
    OnCaptionDoubleClick.Add(this, &MCaptionPanel::OnDoubleClick);
}

// The queued handler collapses or resizes the captioned control, so that work does not run inside
// the bar's own event handling. Events of other types go to MPanel unchanged.
int CCI::MCaptionPanel::Event(const MSystemEventParams& params)
{
    if (params.Type != MSystemEventType::LMouseButtonDblClick)
        return MPanel::Event(params);
    MOnClickParams click;
    click.control = this;
    click.position = params.Position;
    OnCaptionDoubleClick.Execute(MEventProcessor::Global(), click);
    return 1;
}

// Gives null for a panel without a parent and for a window whose style is not an MTexturedStyle,
// so callers must test the result.
MTexturedStyle::CaptionDescriptor* CCI::MCaptionPanel::GetDescriptor()
{
    if (Parent == nullptr)
        return nullptr;
    auto* style = dynamic_cast<MTexturedStyle*>(&Parent->GetWindowStyle());
    return style == nullptr
               ? nullptr
               : style->GetCaptionDescriptor(static_cast<MControlType::Enum>(Parent->ControlType),
                                             static_cast<MCaptionType::Enum>(Parent->CaptionType));
}

// Update makes the panel narrower than the control by these two borders. Adding them back here
// lets GetCollapsedControlSize and GetMinimalClientSize take the panel's minimal width as the
// width the control needs: a row of 100 with borders of 6 and 6 reports 112.
void CCI::MCaptionPanel::PostProcessMinimalSize(MVector2DT<int>& size)
{
    if (const CaptionDescriptor* d = GetDescriptor())
        size.x += d->ContentLeftBorder + d->ContentRightBorder;
}

void CCI::MCaptionPanel::OnDoubleClick(MOnClickParams& params)
{
    // OnCaptionClick takes the parent of params.control as the captioned control, so the sender
    // must be the panel itself.
    params.control = this;
    MTexturedStyle::OnCaptionClick(params);
}

CCI::MCaptionContentDummy::MCaptionContentDummy(MCaptionPanel& panel) : MPanel(panel, "Dummy", 0)
{
    MakeCaptionPart(*this);
    // Measured on every initialisation; the bar's layout sizes it.
    SetFlag(CF::ResetSizeOnReinitialize, false);
    // The free width, and the bar's whole height.
    LayoutRatio = {100, 100};
}

// The cast of Parent holds because the constructor accepts nothing but an MCaptionPanel as parent.
int CCI::MCaptionContentDummy::Event(const MSystemEventParams& params)
{
    // The text's room covers most of the bar.
    if (params.Type == MSystemEventType::LMouseButtonDblClick)
        return static_cast<MCaptionPanel*>(Parent)->Event(params);
    return MPanel::Event(params);
}

// Sets the width alone and leaves the height as the caller passed it. A text 92 pixels wide gives
// 100; without a descriptor or a captioned control the width is just the 8 spare pixels.
void CCI::MCaptionContentDummy::GetMinimalClientAreaSize(int& width, int&)
{
    auto* panel = static_cast<MCaptionPanel*>(Parent);
    const CaptionDescriptor* d = panel->GetDescriptor();
    MControl* control = panel->Parent;
    if (d == nullptr || control == nullptr) {
        width = 8;
        return;
    }
    MStyle& style = GetWindowStyle();
    // A font number outside 0 to 7 falls back to the normal font.
    const MStdFont::Enum font = d->Font >= 0 && d->Font < 8 ? d->Font : MStdFont::Normal;
    MContent content = control->GetCaptionContent();
    MContentData* data = content.GetData();
    int w = 0;
    // Rich content is measured as content; a caption without its own CaptionContent is measured as
    // plain text in the else branch.
    if (data != nullptr && control->CaptionContent != nullptr) {
        // Measured with the caption's own upper-case flag, as it is painted.
        std::optional<MBaseStyle::UpperCaseScope> upper;
        if (auto* base = dynamic_cast<MBaseStyle*>(&style))
            upper.emplace(*base, *this, control->HasFlag(CF::CaptionUpperCase));
        MMeasuringDrawer drawer(*this);
        // The font is changed on a writable copy, so the control's own caption content keeps the
        // font it has.
        MContent copy = content;
        copy.MakeWritable().Font = font;
        int h = 0;
        copy.GetData()->GetSize(copy, drawer.Get(), w, h);
    } else {
        w = style.GetFont(font, control, control->GetControlState()).GetTextWidth(control->GetCaptionText());
    }
    width = w + 8;
}

void CCI::MCaptionContentDummy::InitializeControl()
{
    DetectMinimalSize();
    MPanel::InitializeControl();
}

// The button starts with an empty click handler; ManageButton attaches the real ones when it
// creates the control.
CCI::MCaptionButtonControl::MCaptionButtonControl(MCaptionPanel& panel, const MStringT<60>& name,
                                                  const MContent& content)
    : MButton(panel, name, content, MHandler<MOnClickParams, MEventTarget, MHandlerNoAdditionals>()),
      Panel(&panel)
{
    SetFlag(CF::TabStop | CF::InControlStructure, false);
    SetFlag2(MControlFlags2::EnableSaveState, false);
    LayoutRatio = {0, 0};
}

CCI::SpecialCaptionButtonTag::~SpecialCaptionButtonTag()
{
    // Watch gives null when the control tree has already deleted the button, which prevents a
    // second delete. BeforeDestruction has to run while the object is still whole.
    if (MControl* control = Watch.Get()) {
        control->BeforeDestruction();
        delete control;
    }
}

// --- Laying the bar out ----------------------------------------------------------------------------

MTexturedStyle::ControlCaptionInstance* MTexturedStyle::GetCaptionInstance(MControl& control)
{
    // The static_cast relies on InitControl storing a ControlCaptionInstance under this tag; any
    // other object there would be misread.
    const MAttachedValue* value = control.Tags.Find(ControlCaptionInstance::kTag);
    return value != nullptr ? static_cast<ControlCaptionInstance*>(value->GetObject()) : nullptr;
}

// Shows, hides or creates the control in slot and returns 1 if it was created in this call, else
// 0. A hidden button keeps its control for later but is neither added to the row nor counted in
// Placed.
char CCI::ManageButton(MCaptionButtonControl*& slot, int show, MTexturedStyle&, const MStringT<60>& name,
                       const MContent& content, Handler click, Handler rightClick, char gap,
                       MCaptionButton* caption)
{
    if (show == 0) {
        if (slot != nullptr)
            slot->SetFlag(CF::Visible, false);
        return 0;
    }
    char created = 0;
    MControl& owner = *Panel->Parent;
    if (slot != nullptr) {
        slot->SetContentUnsafe(content);
        slot->SetFlag(CF::Visible, true);
    } else {
        slot = new MCaptionButtonControl(*Panel, name, content);
        created = 1;
        slot->ControlType = MControlType::CaptionButton;
        if (caption != nullptr) {
            // These options are applied when the control is made; the reuse branch above refreshes
            // just the content and visibility. Without FullOpacity the button is painted at alpha
            // 180 of 255.
            const uint16_t options = caption->CaptionFlags;
            if ((options & MCaptionButton::NoBackground) != 0)
                slot->ControlType = MControlType::NoBackground;
            slot->PaintAlpha = (options & MCaptionButton::FullOpacity) != 0 ? 255 : 180;
            slot->MinClientSize.x = caption->MinClientWidth;
            slot->MaximalSize.x = caption->MaximalWidth;
            slot->LayoutRatio.x = caption->LayoutRatioX;
        }
        slot->DetectMinimalSize();
        if (click != nullptr)
            slot->OnButtonClick.Add(&owner, click);
        if (rightClick != nullptr)
            slot->OnRClick.Add(&owner, rightClick);
    }
    // Takes the panel's last layout, which is the row Update has just built. A layout added after
    // that row would receive the buttons instead.
    MLayout& row = *Panel->Layouts[Panel->Layouts.GetCount() - 1];
    row.Add(*slot);
    slot->Colorize = Panel->Colorize;
    ++Placed;
    // The spacer is made the first time a gap is wanted and then kept. When a later update wants
    // no gap it is hidden and left out of the row.
    if (gap != 0 && slot->Spacer == nullptr) {
        slot->Spacer = new MSpacer(*Panel, "Gap", {8, 1});
        MakeCaptionPart(*slot->Spacer);
        slot->Spacer->DetectMinimalSize();
    }
    if (slot->Spacer != nullptr) {
        slot->Spacer->SetFlag(CF::Visible, gap != 0);
        if (gap != 0)
            row.Add(*slot->Spacer);
    }
    return created;
}

// Safe to repeat: the row is rebuilt from nothing while the button controls are reused. It must
// run again whenever the control's size, collapse state or caption options change, since nothing
// here follows them by itself.
void CCI::Update(MTexturedStyle& style, MControl& control)
{
    const CaptionDescriptor* d =
        control.CaptionType == MCaptionType::None
            ? nullptr
            : style.GetCaptionDescriptor(static_cast<MControlType::Enum>(control.ControlType),
                                         static_cast<MCaptionType::Enum>(control.CaptionType));
    // The panel is hidden but kept, so a control whose caption returns can use the same bar again.
    if (d == nullptr) {
        Panel->SetFlag(CF::Visible, false);
        return;
    }
    Panel->Position = {d->ContentLeftBorder, d->ContentTopBorder};
    Panel->Colorize = control.Colorize;
    // A control 200 wide with content borders of 6 and 6 gets a panel 188 wide. The clamps below
    // keep a control smaller than its borders from giving a negative size.
    const int width =
        control.IsCollapsed() ? std::max(control.Size.x, control.CollapsedSize.x) : control.Size.x;
    Panel->Size = {std::max(0, width - d->ContentLeftBorder - d->ContentRightBorder),
                   std::max(0, d->CaptionHeight - d->ContentTopBorder - d->ContentBottomBorder)};

    // The old row goes first, as buttons would otherwise sit in two layouts. The text's room is
    // added ahead of the buttons and takes the free width, which pushes them to the far end.
    Panel->ClearLayouts();
    auto* row = new MLayoutHorizontal(*Panel);
    row->Add(*Panel->Dummy);
    Placed = 0;

    for (MCaptionButton* caption : MCaptionButton::GetInShownOrder(control)) {
        MAttachedValue& value = caption->Tags.Set(MCaptionButton::kButtonControlTag);
        // An existing link keeps its control across updates; a new one is handed to the caption
        // button's Tags, which own it from then on.
        auto* link = dynamic_cast<SpecialCaptionButtonTag*>(value.GetObject());
        if (link == nullptr) {
            auto fresh = std::make_unique<SpecialCaptionButtonTag>();
            link = fresh.get();
            value.SetObject(std::move(fresh));
        }
        // The first button placed gets no gap. Invisible caption buttons count as placed too,
        // since ManageButton is called with show set to 1 for them.
        const char gap = Placed > 0 && (caption->CaptionFlags & MCaptionButton::Separated) != 0 ? 1 : 0;
        // The caption button's own visibility decides below; the bar only places the control.
        ManageButton(link->Control, 1, style, caption->ID, caption->Content, nullptr, nullptr, gap, caption);
        // Set after ManageButton, which may have created the control a moment ago.
        link->Watch = link->Control;
        link->Control->SetFlag(CF::Visible, (caption->CaptionFlags & MCaptionButton::Visible) != 0);
        caption->SetupButtonControl(*link->Control);
        if (const MAttachedValue* extra = caption->Tags.Find(0);
            extra != nullptr && extra->GetPointer() != nullptr)
            link->Control->Tags.Set(0).SetPointer(extra->GetPointer());
    }

    const uint8_t options = control.CaptionButtons;
    const bool top = control.IsTopLevel();
    const auto icon = [](MStdIcon::Enum i) { return MContent(i, MSet<unsigned char>()); };
    // The standard buttons follow the caption buttons in the row in this order: help, collapse,
    // minimise, maximise, close.
    ManageButton(Standard[Help], (options & kCaptionHelp) != 0, style, "Help", icon(MStdIcon::Help),
                 &MControl::OnControlHelpHandler, &MControl::OnControlHelpRHandler, 0, nullptr);
    ManageButton(Standard[Collapse], control.IsShowCollapseButton(), style, "Collapse",
                 icon(MStdIcon::Collapse), &MControl::OnCollapseHandler, &MControl::OnControlCaptionRHandler,
                 0, nullptr);
    ManageButton(Standard[Minimize], (options & kCaptionMinimize) != 0 && top && control.IsMinimizable(),
                 style, "Minimize", icon(MStdIcon::Minimize), &MControl::OnMinimizeHandler,
                 &MControl::OnControlCaptionRHandler, 0, nullptr);
    ManageButton(Standard[Maximize], top && (options & kCaptionMaximize) != 0 && control.IsResizable(1),
                 style, "Maximize", icon(MStdIcon::FullScreen), &MControl::OnMaximizeHandler,
                 &MControl::OnControlCaptionRHandler, 0, nullptr);
    // The control may exist from an earlier update although it is hidden now; its switched state
    // follows the window either way.
    if (Standard[Maximize] != nullptr) {
        Standard[Maximize]->SetButtonFlag(MButton::Switchable, true);
        Standard[Maximize]->SetSwitched(control.IsMaximized() ? 1 : 0);
    }
    ManageButton(Standard[Close], (options & kCaptionClose) != 0 && top, style, "Close",
                 icon(MStdIcon::Close), &MControl::OnCloseHandler, &MControl::OnControlCaptionRHandler, 0,
                 nullptr);
    Panel->SetFlag(CF::Visible, true);
}

// --- The style's operations --------------------------------------------------------------------------

void MTexturedStyle::InitControl(MControl& control)
{
    CaptionDescriptor* d = GetCaptionDescriptor(static_cast<MControlType::Enum>(control.ControlType),
                                                static_cast<MCaptionType::Enum>(control.CaptionType));
    ControlCaptionInstance* bar = GetCaptionInstance(control);
    // A control without a descriptor gets no new bar, but one that already has a bar still reaches
    // Update, which hides it.
    if (d != nullptr && bar == nullptr) {
        auto fresh = std::make_unique<ControlCaptionInstance>();
        bar = fresh.get();
        fresh->Panel = new ControlCaptionInstance::MCaptionPanel(control);
        fresh->Panel->Dummy->OnRClick.Add(&control, &MControl::OnControlCaptionRHandler);
        // The Tags take ownership here; the plain pointer bar stays valid, because moving the
        // unique_ptr does not move the object.
        control.Tags.Set(ControlCaptionInstance::kTag).SetObject(std::move(fresh));
    }
    if (bar != nullptr)
        bar->Update(*this, control);
}

void MTexturedStyle::DestroyControl(MControl& control)
{
    ControlCaptionInstance* bar = GetCaptionInstance(control);
    if (bar == nullptr)
        return;
    // Works on a copy of the list. Removing a tag destroys its link and with it the button
    // control, so this happens while the panel, their parent, still exists.
    std::vector<MCaptionButton*> captions(control.UserCaptionButtons.begin(),
                                          control.UserCaptionButtons.end());
    for (auto it = captions.rbegin(); it != captions.rend(); ++it) {
        (*it)->Tags.Remove(MCaptionButton::kButtonControlTag);
        (*it)->ButtonControl = nullptr;
    }
    // The panel is deleted before its tag is removed, because removing the tag destroys the object
    // that bar points to.
    delete bar->Panel;
    control.Tags.Remove(ControlCaptionInstance::kTag);
}

MControl* MTexturedStyle::GetCaptionButtonControl(MControl&, MCaptionButton& button)
{
    const MAttachedValue* value = button.Tags.Find(MCaptionButton::kButtonControlTag);
    const auto* link =
        value != nullptr ? dynamic_cast<ControlCaptionInstance::SpecialCaptionButtonTag*>(value->GetObject())
                         : nullptr;
    return link != nullptr ? link->Watch.Get() : nullptr;
}

void MTexturedStyle::OnCaptionClick(MOnClickParams& params)
{
    auto* panel = static_cast<MControl*>(params.control);
    if (panel == nullptr || panel->Parent == nullptr)
        return;
    MControl& control = *panel->Parent;
    // Collapsing comes first: a collapsable control toggles and is never maximised by a double
    // click, even when it is top-level.
    if (control.HasFlag(CF::Collapsable)) {
        control.SetCollapsed(MTypeStorage<char, char>::Value(control.IsCollapsed() ? 0 : 1));
        return;
    }
    if (!control.IsTopLevel())
        return;
    if ((control.CaptionButtons & kCaptionMaximize) != 0 && control.IsResizable(1) &&
        (control.GetButtons() & 0x10) == 0) {
        if (control.IsMaximized())
            control.UnMaximize();
        else
            control.Maximize();
        return;
    }
    // Reached by a top-level control that cannot be maximised from its caption. It is restored if
    // needed, then shrunk to its freshly measured minimum and initialised again to lay out its
    // content.
    if (control.IsMaximized())
        control.UnMaximize();
    control.RedetectMinimalSizeAndSetSizeToMinimum(0);
    control.Initialize();
}
