#include "tests/platform/headless/HeadlessFixture.h"

#include "gui/style/MBuiltInStyle.h"
#include "gui/style/MTexturedStyle.h"
#include "xml/MResourceLibrary.h"
#include "xml/MXmlItem.h"

namespace {

/// The textured style over the built-in library as the module's style, on two screens: the
/// main one at factor 1 and a second one forced to 2.
class TexturedWindows : public HeadlessFixture
{
protected:
    TexturedWindows()
    {
        MBuiltInStyle::Embed();
        auto* library = new MResourceLibrary;
        MBaseStyle::LoadBuiltInLibrary(*library);
        textured.SetResourceLibrary(*library);
        textured.Initialize(module);
        module.SetDefaultStyle(&textured);
        system->SetScreens({{{0, 0, 1919, 1079}, {0, 30, 1919, 1079}, 1.0},
                            {{1920, 0, 3199, 1023}, {1920, 0, 3199, 1023}, 2.0}});
    }
    // The windows go before the style they use.
    ~TexturedWindows() override
    {
        windows.clear();
        module.SetDefaultStyle(&style);
    }
    MControl& Window(const char* id, MVector2DT<int> at)
    {
        windows.push_back(std::make_unique<MControl>(module.GetDesktop(), id));
        MControl& w = *windows.back();
        w.SetFlag2(MControlFlags2::MoveToScreenCenter, false);
        w.MakeWindow();
        w.Show();
        system->SetPosition(w, at);
        return w;
    }
    double RootResize()
    {
        MXmlItem& root = textured.GetResources().GetDefinition();
        const MStringAndHashT<24> key(MStringT<60>("Resize"));
        return root.HasAttribute(key) ? root.GetExistingAttribute(key).GetDouble() : 1.0;
    }
    MTexturedStyle textured;
};

} // namespace

TEST_F(TexturedWindows, AWindowOnAScreenOfFactor2GetsAVariantAtResize2)
{
    MControl& main = Window("main", {100, 100});
    MControl& second = Window("second", {2000, 10});
    ASSERT_EQ(system->GetDPIFactor(second), 2.0);
    EXPECT_EQ(&textured.GetStyleForWindow(main), &textured);
    MStyle& variant = textured.GetStyleForWindow(second);
    ASSERT_NE(&variant, &textured);
    EXPECT_DOUBLE_EQ(variant.GetResizeFactor(), 2.0);
    EXPECT_DOUBLE_EQ(static_cast<MTexturedStyle&>(variant).DPIFactor, 2.0);
    EXPECT_DOUBLE_EQ(RootResize(), 1.0);
    // A second window there shares it, and it borrows the shared library.
    MControl& third = Window("third", {2500, 10});
    EXPECT_EQ(&textured.GetStyleForWindow(third), &variant);
    EXPECT_EQ(&static_cast<MTexturedStyle&>(variant).GetResources(), &textured.GetResources());
    // The variant's caption bands are built at twice the size: 3 + 3 + 2 x (31 - 6).
    EXPECT_EQ(
        static_cast<MTexturedStyle&>(variant).GetCaptionHeight(MControlType::Window, MCaptionType::Small, 1),
        56);
}

TEST_F(TexturedWindows, NoStyleAnswerOutlivesInitialize)
{
    MControl& owner = Window("owner", {2000, 10});
    windows.push_back(std::make_unique<MControl>(module.GetDesktop(), "owned"));
    MControl& owned = *windows.back();
    owned.SetFlag2(MControlFlags2::MoveToScreenCenter, false);
    owner.Style = &textured;
    owned.MakeWindow(&owner, MStringT<60>("Owned"), 1, {2100, 20}, {1, 1}, 0, 0);
    system->SetPosition(owned, {2100, 20});
    // The owned window keeps the main style; its window style is asked for anew each time.
    EXPECT_EQ(owned.Style, &textured);
    MStyle* before = &owned.GetWindowStyle();
    EXPECT_NE(before, &textured);
    // Initialize destroys the variants; the next answer is a fresh one at the same factor.
    textured.Initialize(module);
    EXPECT_TRUE(textured.WindowVariants.empty());
    MStyle& after = owned.GetWindowStyle();
    EXPECT_DOUBLE_EQ(after.GetResizeFactor(), 2.0);
    EXPECT_EQ(
        static_cast<MTexturedStyle&>(after).GetCaptionHeight(MControlType::Window, MCaptionType::Small, 1),
        56);
    owned.Invalidate();
    system->AdvanceClock(1);
}
