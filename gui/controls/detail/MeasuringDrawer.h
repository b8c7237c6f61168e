#pragma once

#include "graphics/MDrawerToMBitmap.h"
#include "gui/core/MControl.h"
#include "gui/core/MDrawerUsingStyle.h"
#include "gui/core/MRenderer.h"

#include <memory>

namespace MGuiDetail {

// A drawer bound to the control for measuring: the window renderer's, handed back at the end,
// else one of the window style's with the control's text shadow.
class MeasuringDrawer
{
public:
    explicit MeasuringDrawer(MControl& control) : mControl(control)
    {
        if (control.Window != nullptr && control.Window->Renderer != nullptr) {
            mRenderer = control.Window->Renderer.get();
            mDrawer = mRenderer->GetControlDrawer(control);
            return;
        }
        mOwn = std::make_unique<MDrawerUsingStyle<MDrawerToMBitmap>>(control);
        mDrawer = mOwn.get();
    }
    ~MeasuringDrawer()
    {
        if (mRenderer != nullptr)
            mRenderer->ReleaseControlDrawer(mControl, *mDrawer);
    }
    MeasuringDrawer(const MeasuringDrawer&) = delete;
    MeasuringDrawer& operator=(const MeasuringDrawer&) = delete;
    MDrawer& Get() { return *mDrawer; }

private:
    MControl& mControl;
    MRenderer* mRenderer = nullptr;
    MDrawer* mDrawer = nullptr;
    std::unique_ptr<MDrawer> mOwn;
};

} // namespace MGuiDetail
