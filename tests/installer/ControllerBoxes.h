#pragma once
// The real boxes of a controller that has no pages: a headless window system of its own, the
// controller's main window made but not shown (so a box stands on its own, as at the start-up),
// and the boxes read back as a user sees them. Test-only.
#include "gui/core/MWindows.h"
#include "installer/catalogue/Vantreel.h"
#include "kernel/MEventProcessor.h"
#include "platform/headless/MWindowSystemHeadless.h"
#include "tests/gui/controls/ContentTestSupport.h"
#include "tests/platform/headless/ShownBox.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

/// Made before the controllers it serves and kept until they are gone (or given the one to end).
class ControllerBoxes
{
public:
    ControllerBoxes()
    {
        mModule.SetDefaultStyle(&mStyle);
        auto system = std::make_unique<MWindowSystemHeadless>();
        mSystem = system.get();
        mRoot = std::make_unique<MWindows>(std::move(system));
    }
    ~ControllerBoxes()
    {
        if (mOwned != nullptr)
            mOwned->reset();
    }
    ControllerBoxes(const ControllerBoxes&) = delete;
    ControllerBoxes& operator=(const ControllerBoxes&) = delete;

    /// From here on v shows its boxes on this window system: its main window is made and the
    /// hooks that caught its errors, notes and questions are cleared.
    void Attach(Vantreel& v)
    {
        v.CreateMainWindow(mModule.GetDesktop());
        v.ShowError = nullptr;
        v.ShowInfo = nullptr;
        v.AskYesNo = nullptr;
    }
    /// Attach, and the controller is ended before this window system, however the test ends.
    void Attach(std::unique_ptr<Vantreel>& controller)
    {
        mOwned = &controller;
        Attach(*controller);
    }
    /// Reads the next count boxes, answering a question with yes or no and any other box with
    /// its first button.
    void Expect(int count, bool yes = false)
    {
        for (int i = 0; i < count; ++i)
            AnswerShownBoxBy(*mSystem, mBoxes, [yes](const ShownBox& box) {
                if (box.picture == MStdBitmap::Question)
                    return yes ? MModalValue::Yes : MModalValue::No;
                return MModalValue::Ok;
            });
    }
    /// The boxes shown since the last call, after the queued reports have run; every box
    /// expected must have been shown.
    std::vector<ShownBox> Take()
    {
        MEventProcessor::Global().ExecuteEvents();
        EXPECT_EQ(mSystem->GetScriptStepCount(), 0) << "fewer boxes than expected";
        // Before the first script a box nobody expected is answered by default, and logged.
        const std::vector<MStringT<60>>& log = mSystem->GetLog();
        for (; mLogSeen < log.size(); ++mLogSeen)
            EXPECT_EQ(log[mLogSeen].GetSTDString().find("answered by default"), std::string::npos)
                << log[mLogSeen].GetSTDString();
        return std::exchange(mBoxes, {});
    }
    /// The texts of the boxes Take gives, each of which must be an error box.
    std::vector<std::string> TakeErrors()
    {
        std::vector<std::string> texts;
        for (const ShownBox& box : Take()) {
            EXPECT_EQ(box.title, "Error") << box.text;
            EXPECT_EQ(box.picture, MStdBitmap::Exclamation) << box.text;
            texts.push_back(box.text);
        }
        return texts;
    }
    MWindowSystemHeadless& System() { return *mSystem; }

private:
    ContentStyle mStyle;
    MWindowsModule mModule;
    MWindowSystemHeadless* mSystem = nullptr;
    std::unique_ptr<MWindows> mRoot;
    std::vector<ShownBox> mBoxes;
    size_t mLogSeen = 0;
    std::unique_ptr<Vantreel>* mOwned = nullptr;
};
