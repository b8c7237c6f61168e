#pragma once

#include "graphics/MDrawerToMBitmap.h"
#include "gui/core/MControl.h"
#include "gui/core/MDrawerUsingStyle.h"
#include "gui/core/MRenderer.h"

#include <memory>

/// A drawer bound to a control for measuring contents: the window renderer's, handed back at
/// the end, else one of the window style's with the control's text shadow. GUI thread only.
class MMeasuringDrawer
{
public:
    explicit MMeasuringDrawer(MControl& control) : mControl(control)
    {
        if (control.Window != nullptr && control.Window->Renderer != nullptr) {
            mRenderer = control.Window->Renderer.get();
            mDrawer = mRenderer->GetControlDrawer(control);
            return;
        }
        mOwn = std::make_unique<MDrawerUsingStyle<MDrawerToMBitmap>>(control);
        mDrawer = mOwn.get();
    }
    ~MMeasuringDrawer()
    {
        if (mRenderer != nullptr)
            mRenderer->ReleaseControlDrawer(mControl, *mDrawer);
    }
    MMeasuringDrawer(const MMeasuringDrawer&) = delete;
    MMeasuringDrawer& operator=(const MMeasuringDrawer&) = delete;
    MDrawer& Get() { return *mDrawer; }

private:
    MControl& mControl;
    MRenderer* mRenderer = nullptr;
    MDrawer* mDrawer = nullptr;
    std::unique_ptr<MDrawer> mOwn;
};
