#pragma once

// The controls of the textured style's caption bar, for the style's sources and tests.

#include "gui/controls/MButton.h"
#include "gui/controls/MPanel.h"
#include "gui/style/MTexturedStyle.h"

class MSpacer;

/// The bar itself: a child of the captioned control placed in its caption band (not in its
/// layouts), painting nothing of its own, never taking the focus. A left double click on it or
/// on the text's room queues OnCaptionDoubleClick, which runs MTexturedStyle::OnCaptionClick.
class MTexturedStyle::ControlCaptionInstance::MCaptionPanel : public MPanel
{
public:
    explicit MCaptionPanel(MControl& control);
    /// A left double click queues OnCaptionDoubleClick and is handled; the rest as any control.
    int Event(const MSystemEventParams& params) override;
    /// The caption's content borders widen the bar's smallest width.
    void PostProcessMinimalSize(MVector2DT<int>& size) override;
    /// The captioned control's caption descriptor in its window's style; null when none. Asked
    /// each time: the style's window variants come and go.
    CaptionDescriptor* GetDescriptor();
    void OnDoubleClick(MOnClickParams& params);

    MCaptionContentDummy* Dummy = nullptr;
    /// Its own event: a container's click events fire only inside what its layouts leave over.
    MEvent<MOnClickParams> OnCaptionDoubleClick;
};

/// The room of the caption text: as wide as the text and 8 pixels more, taking the bar's free
/// width. The style paints the text into it.
class MTexturedStyle::ControlCaptionInstance::MCaptionContentDummy : public MPanel
{
public:
    explicit MCaptionContentDummy(MCaptionPanel& panel);
    /// A left double click counts as one on the bar.
    int Event(const MSystemEventParams& params) override;
    void GetMinimalClientAreaSize(int& width, int& height) override;
    /// Measures again (the caption may have changed), then initialises as any control.
    void InitializeControl() override;
};

/// One button of the bar: a standard one or the control of a caption button.
class MTexturedStyle::ControlCaptionInstance::MCaptionButtonControl : public MButton
{
public:
    MCaptionButtonControl(MCaptionPanel& panel, const MStringT<60>& name, const MContent& content);

    MCaptionPanel* Panel;
    /// The 8-pixel gap after the button; made on first need.
    MSpacer* Spacer = nullptr;
};

/// Kept in a caption button's Tags under MCaptionButton::kButtonControlTag: owns the button
/// control that shows it, deleted with the caption button.
struct MTexturedStyle::ControlCaptionInstance::SpecialCaptionButtonTag : MAttachedObject
{
    ~SpecialCaptionButtonTag() override;

    MCaptionButtonControl* Control = nullptr;
    /// Null once the control tree deleted the control first.
    MControlWatch Watch;
};
