#pragma once

#include "graphics/MAlphaMask.h"
#include "gui/content/MContent.h"
#include "gui/core/MControl.h"
#include "kernel/MEvent.h"
#include "kernel/MLock.h"

#include <atomic>
#include <cstdint>

/// The control that shows one MContent, and the base of every control that does (statics,
/// labels, links, buttons, check boxes, value controls). Its content is guarded by its own
/// recursive lock, so any thread may replace it while the GUI thread paints: SetContent off the
/// GUI thread (the thread that built the control) swaps the content under the lock and queues
/// the repaint for the GUI thread. Everything else is GUI thread only. Derived classes adapt
/// every new content (InitContent) and choose what to paint (GetContent).
class MControlContent : public MControl
{
public:
    /// Bits of ContentSizeFlags.
    enum : uint8_t
    {
        MinimalWidthFromContent = 1,
        MinimalHeightFromContent = 2
    };

    /// A text to be shown turned by 90 degrees, and the mask it was last rendered into.
    struct VerticalTextRecord
    {
        /// An empty text; an empty mask in standard units at scale 1.
        VerticalTextRecord() = default;
        MStringT<60> Text;
        MAlphaMask Mask;
    };

    /// Shares content (an empty handle stays empty).
    MControlContent(MControl& parent, const MStringT<60>& name, const MContent& content);
    ~MControlContent() override;

    /// Replaces the content (InitContent adapts it) and repaints; safe from any thread.
    void SetContent(const MContent& content);
    /// Replaces the content without repainting (the caller repaints, or the control is not shown).
    void SetContentUnsafe(const MContent& content);
    /// Takes the spare width, centred in its cell, the text one line centred both ways. No lock:
    /// called while the control is built.
    void SetCenteredLabel();
    /// Shows text turned left (rotateLeft) or right from the next painting on; no repaint.
    void SetVerticalText(MStringT<60> text, char rotateLeft);
    /// Renders a pending vertical text into its mask and makes it the content.
    void PreparePainting();

    // --- MControl ----------------------------------------------------------------------------

    /// The control's attributes, then the content's (no lock: the control is being built).
    void LoadDefinition(MXmlItem& element) override;
    void DeInitializeStyle() override;
    void GetMinimalClientAreaSize(int& width, int& height) override;
    int GetPlasticClientSize(char across, int given) override;
    bool PaintBackground(MDrawer& drawer) override;
    void Paint(MDrawer& drawer) override;

    // --- Hooks --------------------------------------------------------------------------------

    /// Adapts each new content; nothing here.
    virtual void InitContent(MContent&) {}
    /// The content to paint or measure for a drawer (null when measuring) and an area size:
    /// here a shared copy of Content, taken under the lock.
    virtual MContent GetContent(MDrawer* drawer, const MVector2DT<int>& size);
    /// Content itself.
    virtual MContent& GetContentRef() { return Content; }

    // --- Fields -------------------------------------------------------------------------------

    MContent Content;
    /// Guards Content and VerticalText.
    MLock ContentLock;
    VerticalTextRecord VerticalText;
    uint8_t VerticalTextRotateLeft = 1;
    uint8_t ContentSizeFlags = MinimalWidthFromContent | MinimalHeightFromContent;
    uint8_t ContentOpacity = 255;

protected:
    /// Paints the content into rect (clipped to it) with ContentOpacity.
    void PaintContentInto(MDrawer& drawer, MRectT<int> rect);

private:
    void OnQueuedInvalidate(MOnNotifyParams& params);

    // The repaint asked for by SetContent off the GUI thread; dies with the control, taking
    // its queued runs along.
    MEvent<MOnNotifyParams> mInvalidateEvent;
    std::atomic<bool> mInvalidateQueued{false};
    uint32_t mGuiThread;
};
