#pragma once

#include "gui/core/MControl.h"
#include "kernel/MEvent.h"
#include "kernel/MEventParams.h"
#include "kernel/MHandler.h"
#include "kernel/MOrientation.h"
#include "kernel/MSet.h"
#include "kernel/MTypeStorage.h"

class MButton;
class MScrollBar;

/// The zoom-and-scroll strip along an enlargeable view: a window (position and page size) in a
/// range of doubles, shown as the thumb of its scroll bar, with up to four buttons (zoom in,
/// zoom out, zoom to the whole range, lock). The owner reads the window or binds it to its own
/// variables and repaints on OnChange. With CustomZoom the zoom steps are handed to the owner
/// through OnCustomZoomIn and OnCustomZoomOut. GUI thread only.
class MZoomer : public MControl
{
public:
    /// Bits of the button set.
    enum : char
    {
        ZoomInButton = 1,
        ZoomOutButton = 2,
        ZoomDefaultButton = 4,
        LockButton = 8
    };
    /// The scroll bar's thumb units: 0..2^30 - 1.
    static constexpr int kThumbMax = 1073741823;

    /// Range [min, max] shown whole, with the buttons of the set.
    MZoomer(MControl& parent, const MStringT<60>& name, MOrientation::Enum orientation, double min, double max,
            MSet<char> buttons, double minPageSize);
    /// The definition's zoomer: range 0..1, page 1, smallest page 0.1, vertical; its scroll bar
    /// and buttons come with LoadDefinition.
    MZoomer(MControl& parent, const MStringT<60>& name);
    ~MZoomer() override;

    /// A frameless, unfocusable icon button on its own side layout of parent (right of a
    /// horizontal zoomer, below a vertical one); with switchStorage a switch on that char
    /// that shows its icon in red while the char is set.
    static MControl* CreateButton(MControl& parent, char horizontal, const MStringT<60>& name, MStdIcon::Enum icon,
                                  MHandler<MOnClickParams, MEventTarget, MHandlerNoAdditionals> handler,
                                  char* switchStorage = nullptr);

    using MControl::Actualise;
    /// Keeps the page and position inside the range, maps them to the scroll bar, enables the
    /// buttons; with notify fires OnChange at once.
    void Actualise(char notify);
    void SetAll(double min, double max, double position, double pageSize, char notify);
    /// Bind, set or unbind the position, the page size or the lock flag (Actualise after a change).
    void SetPosition(MTypeStorage<double, double> position, char notify);
    void SetPageSize(MTypeStorage<double, double> pageSize, char notify);
    void SetLocked(MTypeStorage<char, char> locked, char notify);
    double GetPosition() const { return ZoomPosition.Get(); }
    double GetPageSize() const { return ZoomPageSize.Get(); }
    bool IsLocked() const { return Locked.Get() != 0; }
    bool IsHorizontal() const { return Horizontal; }

    /// One zoom step about the window's centre; nothing while locked unless ignoreLock.
    void ZoomIn(char notify, char ignoreLock);
    void ZoomOut(char notify, char ignoreLock);
    /// One zoom step keeping the range value x in place; nothing while locked unless ignoreLock.
    void ZoomInAtPos(double x, char notify, char ignoreLock);
    void ZoomOutAtPos(double x, char notify, char ignoreLock);
    /// Moves the thumb by whole steps: positive towards the range start.
    void Scroll(int steps, char notify);
    /// Shares other's position, page size and lock (its lock button too); each repaints when the
    /// other changes. The storages stay other's: other must outlive this zoomer.
    void Synchronize(MZoomer& other);

    void OnScroll(MOnNotifyParams& params);
    void OnZoomInHandler(MOnClickParams& params);
    void OnZoomOutHandler(MOnClickParams& params);
    void OnZoomDefaultHandler(MOnClickParams& params);
    void OnZoomLockHandler(MOnClickParams& params);

    void LoadDefinition(MXmlItem& element) override;
    void GetHelpInfo(MXmlItem& help) override;
    bool HasHelpInfo() override { return true; }
    bool SaveState(MXmlItem& state) override;
    void LoadState(MXmlItem& state) override;

    MScrollBar* ScrollBar = nullptr;
    MButton* ZoomInControl = nullptr;
    MButton* ZoomOutControl = nullptr;
    MButton* ZoomDefaultControl = nullptr;
    MButton* LockControl = nullptr;
    double RangeMin;
    double RangeMax;
    double MinPageSize;
    /// The start and length of the visible window (named apart from the control's position).
    MTypeStorage<double, double> ZoomPosition;
    MTypeStorage<double, double> ZoomPageSize;
    MTypeStorage<char, char> Locked;
    double ZoomFactor = 0.8;
    bool Horizontal;
    /// Zoom steps fire the two events below instead of changing the page here.
    bool CustomZoom = false;
    MEvent<MOnNotifyParams> OnCustomZoomIn;
    MEvent<MOnNotifyParams> OnCustomZoomOut;

private:
    void CreateScrollBar();
    void CreateButtons(MSet<char> buttons);
    /// Fires a custom zoom event at once with this zoomer as sender.
    void FireCustom(MEvent<MOnNotifyParams>& event);
};
