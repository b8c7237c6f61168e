#include "tests/platform/headless/HeadlessFixture.h"

#include "gui/controls/MButton.h"
#include "gui/controls/MCheckBox.h"
#include "gui/controls/MControlValueVerticalDragging.h"
#include "gui/controls/MPanel.h"
#include "gui/controls/MProgressBar.h"
#include "gui/controls/MScrollBar.h"
#include "gui/controls/MStatic.h"
#include "gui/controls/MTracker.h"
#include "gui/core/MWindow.h"
#include "gui/style/MBuiltInStyle.h"
#include "gui/style/MTexturedStyle.h"
#include "gui/values/MValueNumber.h"
#include "io/MFile.h"
#include "kernel/MStringList.h"
#include "tests/platform/headless/GoldenSupport.h"
#include "xml/MResourceLibrary.h"
#include "xml/MXmlItem.h"
#include "xml/MXmlStore.h"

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
    /// The style again at a size factor, inverted or not.
    void Configure(double resize, int inverted)
    {
        MXmlItem config(MStringT<60>("StyleConfiguration"));
        config.SetAttribute(MStringAndHashT<24>(MStringT<60>("Resize")), MXmlStore::ToVariant(resize));
        config.SetAttribute(MStringAndHashT<24>(MStringT<60>("InvertColors")),
                            MXmlStore::ToVariant(static_cast<int32_t>(inverted)));
        textured.MBaseStyle::LoadConfiguration(config);
        textured.Initialize(module);
    }
    /// Every control type that exists today, in panels of the three caption sizes.
    MWindow& Gallery()
    {
        windows.push_back(std::make_unique<MWindow>(module.GetDesktop(), "gallery"));
        MWindow& w = static_cast<MWindow&>(*windows.back());
        w.SetFlag2(MControlFlags2::MoveToScreenCenter, false);
        w.SetCaption("Gallery", MCaptionType::Small);
        auto* column = new MLayoutTop(w);
        const MCaptionType::Enum captions[3] = {MCaptionType::Small, MCaptionType::Normal,
                                                MCaptionType::Large};
        const char* const names[3] = {"Small", "Normal", "Large"};
        for (int i = 0; i < 3; ++i) {
            auto* panel = new MPanel(w, names[i], 1);
            panel->SetCaption(names[i], captions[i]);
            column->Add(*panel);
            auto* row = new MLayoutLeft(*panel);
            const auto add = [row](MControl* c) { row->Add(*c); };
            if (i == 0) {
                add(new MButton(*panel, "button", MContent("Button", 24)));
                auto* disabled = new MButton(*panel, "disabled", MContent("Off", 24));
                disabled->SetEnabled(false);
                add(disabled);
                add(new MCheckBox(*panel, "check", MContent("Check", 24),
                                  MTypeStorage<char, char>::Value(1)));
                auto* radio =
                    new MCheckBox(*panel, "radio", MContent("Radio", 24), MTypeStorage<char, char>::Value(0));
                radio->CheckFlags |= MCheckBox::RadioButton;
                add(radio);
            } else if (i == 1) {
                add(new MTracker(*panel, "tracker", new MValueDouble(MValueDouble::Storage::Value(0.4), 0, 1),
                                 1, nullptr, 0));
                auto* bar = new MProgressBar(*panel, "progress", 0, 100);
                bar->SetValue(60, 1);
                add(bar);
                add(new MStatic(*panel, "static", MContent("Static", 24), 0));
            } else {
                add(new MScrollBar(*panel, "scroll", MOrientation::Horizontal, 0, 100, 30, 20));
                add(new MKnob(*panel, "knob", "Knob",
                              new MValueDouble(MValueDouble::Storage::Value(0.7), 0, 1), 1));
            }
        }
        w.MakeWindow();
        w.Show();
        system->AdvanceClock(1);
        return w;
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

TEST_F(TexturedWindows, TheGalleryAtThreeSizesAndInverted)
{
    const struct
    {
        double Resize;
        int Inverted;
        const char* Name;
    } cases[] = {{1.0, 0, "textured_gallery_100"},
                 {1.5, 0, "textured_gallery_150"},
                 {2.0, 0, "textured_gallery_200"},
                 {1.0, 1, "textured_gallery_inverted"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Configure(c.Resize, c.Inverted);
        MWindow& w = Gallery();
        ExpectGoldenPicture(*system, w, c.Name);
        windows.clear();
    }
}

TEST_F(TexturedWindows, AStyleConfiguredWithoutAFileFindsTheInstalledCharcoal)
{
    const MStringT<60> path = MTexturedStyle::InstallBuiltInLibrary();
    EXPECT_TRUE(MFile::Exists(path, 1));
    EXPECT_EQ(MTexturedStyle::InstallBuiltInLibrary().GetSTDString(), path.GetSTDString()); // kept
    MTexturedStyle configured;
    MXmlItem config(MStringT<60>("StyleConfiguration"));
    config.SetAttribute(MStringAndHashT<24>(MStringT<60>("Style")),
                        MXmlStore::ToVariant(MStringT<60>("Missing")));
    configured.Module = &module;
    configured.LoadConfiguration(config);
    EXPECT_EQ(configured.StyleName.GetSTDString(), "Charcoal");
    configured.Initialize(module);
    EXPECT_EQ(configured.GetCaptionHeight(MControlType::Window, MCaptionType::Small, 1), 31);
    MStringList names;
    configured.GetResourceList(names);
    ASSERT_GE(names.GetCount(), 1);
    EXPECT_EQ(names[0].GetSTDString(), "Charcoal");
}
