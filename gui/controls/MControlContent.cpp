/*
 * Holds one content handle, measures it for layout and paints it clipped, with a recursive lock
 * around each use that another thread could disturb. A new content passes through InitContent
 * under that lock, and the repaint follows directly on the building thread or through a queued
 * event from any other. Turned text takes a detour: it is stored as text, rendered into a mask by
 * PreparePainting when first measured or painted, and then replaces the content.
 */
#include "gui/controls/MControlContent.h"

#include "graphics/MClipRect.h"
#include "graphics/MDrawer.h"
#include "graphics/MDrawerToMBitmap.h"
#include "graphics/MFont.h"
#include "gui/core/MDrawerUsingStyle.h"
#include "gui/core/MMeasuringDrawer.h"
#include "gui/core/MRenderer.h"
#include "gui/core/MStyle.h"
#include "gui/core/MWindowSystem.h"
#include "gui/core/MWindows.h"
#include "kernel/MEventProcessor.h"
#include "kernel/MLockerT.h"
#include "kernel/MThreadId.h"

#include <memory>

namespace F = MControlFlags;

MControlContent::MControlContent(MControl& parent, const MStringT<60>& name, const MContent& content)
    : MControl(parent, name), Content(content), mGuiThread(MCurrentThreadId())
{
    mInvalidateEvent.Add(this, &MControlContent::OnQueuedInvalidate);
}

MControlContent::~MControlContent() = default;

void MControlContent::SetContent(const MContent& content)
{
    SetContentUnsafe(content);
    if (MCurrentThreadId() == mGuiThread) {
        Invalidate();
        return;
    }
    // Layout fields belong to the GUI thread: it repaints once it runs the queued event.
    if (!mInvalidateQueued.exchange(true)) {
        mInvalidateEvent.Execute(MEventProcessor::Global(), MOnNotifyParams());
        if (MWindowSystem* system = MWindows::GetSystem())
            system->Wake();
    }
}

void MControlContent::SetContentUnsafe(const MContent& content)
{
    // The lock is taken here too; only the repaint is left out. InitContent runs under it on the
    // calling thread, so an override must not count on being on the GUI thread.
    const MLockerT<1> locker(ContentLock);
    Content = content;
    InitContent(Content);
}

void MControlContent::OnQueuedInvalidate(MOnNotifyParams&)
{
    // Cleared before the repaint, so that a SetContent arriving from now on queues a new event
    // instead of relying on this one.
    mInvalidateQueued.store(false);
    Invalidate();
}

void MControlContent::SetCenteredLabel()
{
    LayoutRatio.x = 100;
    LayoutPlacement = MAlignment::Center;
    Content.MakeWritable().TextFlags = MSet<char>(25);
}

void MControlContent::SetVerticalText(MStringT<60> text, char rotateLeft)
{
    const MLockerT<1> locker(ContentLock);
    VerticalText.Text = text;
    // An empty mask beside a non-empty text marks the text as pending. Content keeps its old value
    // until PreparePainting sees that state.
    VerticalText.Mask.Clear();
    VerticalTextRotateLeft = rotateLeft != 0 ? 1 : 0;
}

void MControlContent::PreparePainting()
{
    const MLockerT<1> locker(ContentLock);
    // Without a vertical text the normal content stands, and a filled mask means the text was
    // rendered already. Rendering therefore happens once per text or style change.
    if (VerticalText.Text.IsEmpty() || !VerticalText.Mask.IsEmpty())
        return;
    MFont& font = GetWindowStyle().GetFont(static_cast<MStdFont::Enum>(Font), this, GetControlState());
    font.GetVerticalTextAlphaMask(VerticalText.Text, VerticalText.Mask,
                                  static_cast<char>(VerticalTextRotateLeft));
    // Assigned directly, so InitContent does not see the mask content. A content set later stays
    // in place until the mask is cleared again, when the stored text takes over once more.
    Content = MContent(VerticalText.Mask, MStdColor::Shape, MSet<unsigned char>());
    // The mask is already in pixels.
    VerticalText.Mask.SetFlag(MBitmapFlags::StandardUnits, false);
}

void MControlContent::LoadDefinition(MXmlItem& element)
{
    MControl::LoadDefinition(element);
    Content.LoadDefinition(element);
}

void MControlContent::DeInitializeStyle()
{
    MControl::DeInitializeStyle();
    const MLockerT<1> locker(ContentLock);
    // The next painting renders the vertical text in the new style's font.
    VerticalText.Mask.Clear();
}

MContent MControlContent::GetContent(MDrawer*, const MVector2DT<int>&)
{
    const MLockerT<1> locker(ContentLock);
    return Content;
}

void MControlContent::GetMinimalClientAreaSize(int& width, int& height)
{
    // With neither bit set, width and height keep the caller's values; with only
    // MinimalWidthFromContent, the height alone does.
    if ((ContentSizeFlags & (MinimalWidthFromContent | MinimalHeightFromContent)) == 0)
        return;
    // Held over the whole measurement, so that width and height come from the same content.
    // PreparePainting and GetContent lock again, which works because the lock is recursive.
    const MLockerT<1> locker(ContentLock);
    MMeasuringDrawer drawer(*this);
    PreparePainting();
    MContent content = GetContent(nullptr, {0, 0});
    int w = 0;
    int h = 0;
    // An empty handle measures as nothing.
    if (MContentData* data = content.GetData()) {
        if (HasFlag(F::Plastic)) {
            w = data->GetMinimalWidth(content, drawer.Get());
            h = data->GetMinimalHeight(content, drawer.Get());
        } else {
            data->GetSize(content, drawer.Get(), w, h);
        }
    }
    if ((ContentSizeFlags & MinimalWidthFromContent) != 0)
        width = w;
    if ((ContentSizeFlags & MinimalHeightFromContent) != 0)
        height = h;
}

int MControlContent::GetPlasticClientSize(char across, int given)
{
    const MLockerT<1> locker(ContentLock);
    MMeasuringDrawer drawer(*this);
    MContent content = GetContent(nullptr, {0, 0});
    MContentData* data = content.GetData();
    if (data == nullptr)
        return 0;
    return across != 0 ? data->GetWidth(content, drawer.Get(), given)
                       : data->GetHeight(content, drawer.Get(), given, nullptr);
}

bool MControlContent::PaintBackground(MDrawer& drawer)
{
    // These two types paint nothing and still report true; for the others the style paints and
    // decides the result.
    if (ControlType == MControlType::Empty || ControlType == MControlType::NoBackground)
        return true;
    return GetWindowStyle().PaintBackground(*this, drawer);
}

void MControlContent::Paint(MDrawer& drawer)
{
    PaintContentInto(drawer, ControlRect);
}

void MControlContent::PaintContentInto(MDrawer& drawer, MRectT<int> rect)
{
    const MClipRect clip(drawer, rect, 1);
    // Leaving here also puts off rendering a pending vertical text until some part of the control
    // is visible.
    if (clip.IsEmpty())
        return;
    // Kept until the painting ends: a SetContent from another thread waits rather than changing
    // the content halfway.
    const MLockerT<1> locker(ContentLock);
    PreparePainting();
    MContent content = GetContent(&drawer, {rect.GetWidth(), rect.GetHeight()});
    if (MContentData* data = content.GetData())
        data->Paint(content, drawer, rect, nullptr, ContentOpacity);
}
