// The style window on the style the program starts with, the built-in one, on the headless
// window system: the GUI module made as the program makes it, the main window built, the window
// opened with Ctrl+Alt+Shift on Scale up and used by clicks. Size, inversion, upper-case text and
// another style apply at once, show when the window opens again, and survive a restart (a new
// GUI module that lays the saved settings over its built-in style, as the program starts). Each
// colour, picked with its button, and a colour scheme recolour what they are for in the main
// window; inverted, every text and tick of the three pages stays readable.
#include "gui/controls/MButton.h"
#include "gui/controls/MCaptionButton.h"
#include "gui/controls/MCheckBox.h"
#include "gui/controls/MEdit.h"
#include "gui/controls/MListBox.h"
#include "gui/controls/MProgressBar.h"
#include "gui/controls/MSelector.h"
#include "gui/controls/MStatic.h"
#include "gui/controls/MTabSet.h"
#include "gui/controls/MTracker.h"
#include "gui/core/MMenu.h"
#include "gui/core/MWindows.h"
#include "gui/style/MBuiltInStyle.h"
#include "gui/style/MTexturedStyle.h"
#include "installer/catalogue/Vantreel.h"
#include "installer/catalogue/Vantreel_Pages.h"
#include "installer/catalogue/Vantreel_PluginsPage.h"
#include "io/MFileStream.h"
#include "io/MModule.h"
#include "kernel/MEventProcessor.h"
#include "platform/headless/MWindowSystemHeadless.h"
#include "presets/MColorEditor.h"
#include "presets/MStyleConfiguration.h"
#include "tests/gui/CaptionButtons.h"
#include "tests/installer/TestInstaller.h"
#include "xml/MResourceLibrary.h"
#include "xml/MXmlStore.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <tuple>

namespace {

constexpr char kCatalogue[] = R"xml(<VantreelDefinition>
 <category name="Effects" columns="2">
  <item name="Ripple Delay" bundles="1">RippleDelay</item>
  <item name="Glass Verb" bundles="1">GlassVerb</item>
 </category>
 <bundle name="Starter" id="1"/>
</VantreelDefinition>)xml";

constexpr char kModuleName[] = "VantreelStyleWindowTest";

// A vivid value of main colours 0 to 3, and the share of the pixels where each shows that take it.
const MColor kVivid[4] = {MColor(0x7F, 0, 0), MColor(0, 0x7F, 0), MColor(0xFF, 0xFF, 0),
                          MColor(0xFF, 0, 0xFF)};
constexpr double kVividShare[4] = {0.1, 0.3, 0.001, 0.5};

/// Relative luminance of an sRGB colour, as the contrast ratio of accessible text counts it.
double Luminance(MColor c)
{
    const auto linear = [](uint8_t v) {
        const double x = v / 255.0;
        return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.Red) + 0.7152 * linear(c.Green) + 0.0722 * linear(c.Blue);
}

double Contrast(MColor a, MColor b)
{
    const double x = Luminance(a), y = Luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

/// The pixels of shot inside r (window coordinates, clipped to the shot).
std::vector<MColor> PixelsIn(const MBitmap& shot, MRectT<int> r)
{
    std::vector<MColor> pixels;
    for (int y = std::max(0, r.top); y <= std::min(shot.GetHeight() - 1, r.bottom); ++y)
        for (int x = std::max(0, r.left); x <= std::min(shot.GetWidth() - 1, r.right); ++x)
            pixels.push_back(shot.GetRow(y)[x]);
    return pixels;
}

/// The commonest colour: the fill a text or mark is drawn on.
MColor Commonest(const std::vector<MColor>& pixels)
{
    std::map<uint32_t, int> counts;
    for (MColor p : pixels)
        ++counts[p.GetValue()];
    uint32_t best = 0;
    int most = 0;
    for (const auto& [value, count] : counts)
        if (count > most)
            std::tie(best, most) = std::tie(value, count);
    for (MColor p : pixels)
        if (p.GetValue() == best)
            return p;
    return MColor();
}

/// The strongest contrast a pixel makes with the fill.
double StrongestContrast(const std::vector<MColor>& pixels, MColor fill)
{
    double strongest = 1;
    for (MColor p : pixels)
        strongest = std::max(strongest, Contrast(p, fill));
    return strongest;
}

/// The contrast of a text's typical pixel with the fill: the median of the pixels that stand out
/// from it by at least half as much as the strongest does (on the ratio's log scale), so that
/// neither the anti-aliased edges nor a patterned fill count, nor a few pixels at full strength.
double TypicalContrast(const std::vector<MColor>& pixels, MColor fill)
{
    const double half = std::sqrt(StrongestContrast(pixels, fill));
    std::vector<double> ink;
    for (MColor p : pixels)
        if (const double c = Contrast(p, fill); c >= half)
            ink.push_back(c);
    if (ink.empty())
        return 1;
    std::nth_element(ink.begin(), ink.begin() + ink.size() / 2, ink.end());
    return ink[ink.size() / 2];
}

/// The share of the pixels within a few steps of colour on every channel.
double ShareNear(const std::vector<MColor>& pixels, MColor colour)
{
    int near = 0;
    for (MColor p : pixels)
        near += std::abs(p.Red - colour.Red) <= 24 && std::abs(p.Green - colour.Green) <= 24 &&
                std::abs(p.Blue - colour.Blue) <= 24;
    return pixels.empty() ? 0 : static_cast<double>(near) / static_cast<double>(pixels.size());
}

/// The part of a control its parents leave in view (window coordinates); empty when none does.
MRectT<int> RectOf(MControl& control)
{
    const auto whole = [](MControl& c) {
        const MVector2DT<int> at = c.AbsolutePosition, size = c.GetEffectiveSize();
        return MRectT<int>{at.x, at.y, at.x + size.x - 1, at.y + size.y - 1};
    };
    MRectT<int> r = whole(control);
    for (MControl* parent = control.Parent; parent != nullptr && !r.IsEmpty(); parent = parent->Parent)
        r = r.Intersect(whole(*parent));
    return r;
}

class StyleWindowOnBuiltInStyle : public testing::Test
{
protected:
    void SetUp() override
    {
        mLog = OpenTestLog();
        mSettings = FreshFolder("-settings");
        {
            MWindowsModule named;
            named.ModuleName = kModuleName;
            std::filesystem::remove(Std(named.GetStyleSettingsPath(1)));
        }
        MBuiltInStyle::Embed();
        MTexturedStyleConfiguration::Install();
        // A second style file beside the built-in style: its normal text is larger.
        const std::string charcoal = Std(MTexturedStyle::InstallBuiltInLibrary());
        MResourceLibrary steel;
        {
            MFileStream in(Utf8(charcoal), MSet<unsigned char>(MFileMode::Read));
            steel.Load(in);
        }
        MXmlItem& normal = steel.GetDefinition().GetSubItem("fonts").GetSubItem("normal");
        normal.SetAttribute(MStringAndHashT<24>(MStringT<60>("height")), MXmlStore::ToVariant(int32_t{18}));
        mSteel = std::filesystem::path(charcoal).parent_path().string() + "/Steel.mstyle";
        MFileStream out(Utf8(mSteel), MSet<unsigned char>(MFileMode::Write).With(MFileMode::Create));
        steel.Save(out);
    }
    void TearDown() override
    {
        Quit();
        std::filesystem::remove(mSteel);
        MProgramLog::Close();
    }

    /// The GUI module as the program starts it, and the main window over the small catalogue, or
    /// over the demo tree's catalogue and add-ons.
    void Start(bool demo = false)
    {
        mModule = std::make_unique<MWindowsModule>();
        mModule->ModuleName = kModuleName;
        auto owned = std::make_unique<MWindowSystemHeadless>();
        system = owned.get();
        mModule->InitMWindows(nullptr, nullptr, std::move(owned));
        Vantreel::ApplySavedStyleSettings(*mModule);
        v = std::make_unique<Vantreel>(Utf8(mSettings));
        v->LoadSettings();
        if (demo) {
            v->InstallerDefinition.LoadMBXCompressed(Utf8(DemoFile("VantreelDefinition.mbx")));
            v->AddonList.LoadXML(Utf8(DemoFile("PRODUCTSX.xml")));
        } else {
            LoadXmlText(v->InstallerDefinition, kCatalogue);
        }
        v->DownloadOverridePath = Utf8(FreshFolder("-no-pictures"));
        v->CreateMainWindow(mModule->GetDesktop());
        v->CreateFrame();
        Window().Show();
        Window().Initialize();
        Drain();
    }
    void Quit()
    {
        v.reset();
        Drain();
        mModule.reset();
        system = nullptr;
    }
    void Drain()
    {
        for (int i = 0; i < 3; ++i)
            MEventProcessor::Global().ExecuteEvents();
    }
    MControl& Window() { return *v->GetMainWindow(); }
    MTexturedStyle& Style() { return dynamic_cast<MTexturedStyle&>(*mModule->Style); }

    void Click(MControl& control, MVector2DT<int> at = {-1, -1})
    {
        system->AdvanceClock(600);
        if (at.x < 0)
            system->MoveMouseTo(control);
        else
            system->MoveMouseTo(control, at);
        system->Click();
        Drain();
    }
    void ClickItem(MSelector& selector, int index)
    {
        const MRectT<int> r = selector.GetItem(index).Rect;
        Click(selector, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    }
    MTexturedStyleConfiguration& Open()
    {
        MControl* scaleUp = FindCaptionButton(Window(), "ScaleUp");
        EXPECT_NE(scaleUp, nullptr);
        system->SetModifiers(true, true, true);
        Click(*scaleUp);
        system->SetModifiers(false, false, false);
        auto* window = dynamic_cast<MTexturedStyleConfiguration*>(v->StyleConfigurationWindow);
        EXPECT_NE(window, nullptr);
        return *window;
    }
    MControl& Switch(MTexturedStyleConfiguration& window, const char* id)
    {
        for (MControl* child : window.Children)
            for (MCaptionButton* button : child->UserCaptionButtons)
                if (Std(button->ID) == id && button->ButtonControl != nullptr)
                    return *button->ButtonControl;
        ADD_FAILURE() << "no " << id;
        return window;
    }
    MControl& Child(MControl& parent, const char* id)
    {
        for (MControl* child : parent.Children)
            if (Std(child->ID) == id)
                return *child;
        ADD_FAILURE() << "no " << id;
        return parent;
    }
    /// The shown controls of a kind under parent, at any depth (none inside a collapsed one).
    template <class T>
    std::vector<T*> Shown(MControl& parent)
    {
        std::vector<T*> found;
        for (MControl* child : parent.Children) {
            if (!child->IsVisible())
                continue;
            if (auto* match = dynamic_cast<T*>(child))
                found.push_back(match);
            if (child->IsCollapsed())
                continue;
            const std::vector<T*> below = Shown<T>(*child);
            found.insert(found.end(), below.begin(), below.end());
        }
        return found;
    }
    /// The shown control of that ID under parent, at any depth; null when none shows.
    MControl* ShownById(MControl& parent, const std::string& id)
    {
        for (MControl* control : Shown<MControl>(parent))
            if (Std(control->ID) == id)
                return control;
        return nullptr;
    }
    /// Picks colour i with the window's colour button, through its editor, as a user does.
    void PickColour(MTexturedStyleConfiguration& window, int i, MColor colour)
    {
        MControl* button = ShownById(window, "maincoloreditor" + std::to_string(i));
        ASSERT_NE(button, nullptr) << i;
        system->DoInModal(
            [colour](MWindowSystemHeadless&, MControl& editor) {
                dynamic_cast<MColorEditor&>(editor).SetColorEdited(MColorEditor::Storage::Value(colour), 1,
                                                                   0);
                editor.EndModal(MModalValue::Ok);
            },
            "pick");
        Click(*button);
        Drain();
    }
    /// Where main colour i shows in the main window: the whole window for the background, the
    /// caption bands and displays, and the texts; the chosen tab for the highlights.
    MRectT<int> WhereColourShows(int i)
    {
        if (i != 3)
            return {0, 0, Window().Size.x - 1, Window().Size.y - 1};
        MTabSet& tabs = *Shown<MTabSet>(Window()).at(0);
        const MRectT<int> r = tabs.GetButtonRect(tabs.GetSelected());
        const MVector2DT<int> at = tabs.AbsolutePosition;
        return {at.x + r.left, at.y + r.top, at.x + r.right, at.y + r.bottom};
    }
    /// Each text of a window with where it is drawn: a control's content, or a caption in its
    /// band (window coordinates).
    std::vector<std::pair<std::string, MRectT<int>>> TextsOf(MControl& window)
    {
        std::vector<std::pair<std::string, MRectT<int>>> texts;
        const auto blank = [](const std::string& text) {
            return text.find_first_not_of(' ') == std::string::npos;
        };
        // What a control shows: its content, or a value control's value.
        for (MControlContent* control : Shown<MControlContent>(window))
            if (const std::string shown = Std(control->GetContent(nullptr, control->Size).GetText());
                !blank(shown))
                texts.emplace_back(shown, RectOf(*control));
        std::vector<MControl*> captioned = Shown<MControl>(window);
        captioned.push_back(&window);
        for (MControl* control : captioned) {
            if (control->CaptionType == MCaptionType::None || blank(Std(control->GetCaptionText())))
                continue;
            const MRectT<int> r = RectOf(*control);
            const int band = Style().GetCaptionHeight(static_cast<MControlType::Enum>(control->ControlType),
                                                      static_cast<MCaptionType::Enum>(control->CaptionType),
                                                      control->IsTopLevel() ? 1 : 0);
            texts.emplace_back(Std(control->GetCaptionText()),
                               r.Intersect({r.left, control->AbsolutePosition.y, r.right,
                                            control->AbsolutePosition.y + band - 1}));
        }
        return texts;
    }
    /// The texts whose strongest pixel (or, by TypicalContrast, typical one) makes a contrast
    /// ratio below 3:1 with what they are on, each with its ratio.
    static std::vector<std::string>
    FaintTexts(const MBitmap& shot, const std::vector<std::pair<std::string, MRectT<int>>>& texts,
               double (*measure)(const std::vector<MColor>&, MColor) = StrongestContrast)
    {
        std::vector<std::string> faint;
        for (const auto& [text, r] : texts) {
            if (r.IsEmpty())
                continue;
            const std::vector<MColor> pixels = PixelsIn(shot, r);
            if (const double ratio = measure(pixels, Commonest(pixels)); ratio < 3)
                faint.push_back(text + " " + std::to_string(ratio).substr(0, 4) + ":1");
        }
        return faint;
    }
    /// Every text of the main window's shown page: the controls' texts and captions, and the
    /// tiles' names (documents centred between a tile's picture and its status).
    std::vector<std::pair<std::string, MRectT<int>>> PageTexts()
    {
        std::vector<std::pair<std::string, MRectT<int>>> texts = TextsOf(Window());
        for (const auto& plugin : v->PluginItems)
            if (auto* tile = static_cast<Vantreel::MPluginTileControl*>(plugin.Tile);
                tile != nullptr && tile->IsVisible())
                for (MControl* part : tile->Children)
                    if (dynamic_cast<MStatic*>(part) != nullptr &&
                        part->LayoutPlacement == MAlignment::Center)
                        texts.emplace_back(Std(plugin.Name), RectOf(*part));
        return texts;
    }
    /// The tiles of both pages, shown or not (a page's may be null).
    std::vector<MControl*> Tiles()
    {
        std::vector<MControl*> tiles;
        for (const auto& plugin : v->PluginItems)
            tiles.push_back(static_cast<Vantreel::MPluginTileControl*>(plugin.Tile));
        for (const auto& row : v->Pages->Rows)
            tiles.push_back(row->Tile);
        return tiles;
    }
    /// The texts on the shown tiles of both pages: the name, the status, an add-on's size and its
    /// description (documents are named after their tile).
    std::vector<std::pair<std::string, MRectT<int>>> TileTexts()
    {
        const std::vector<MControl*> tiles = Tiles();
        std::vector<std::pair<std::string, MRectT<int>>> texts;
        for (MControl* tile : tiles) {
            if (tile == nullptr || !tile->IsVisible())
                continue;
            for (MControl* part : tile->Children) {
                auto* text = dynamic_cast<MStatic*>(part);
                if (text == nullptr || !text->IsVisible())
                    continue;
                const MContent& content = text->GetContentRef();
                const std::string shown = Std(content.GetText());
                const bool document = content.GetData() != nullptr &&
                                      content.GetData()->ContentFlags.Has(MContentData::HasSTML);
                if (document || shown.find_first_not_of(' ') != std::string::npos)
                    texts.emplace_back(document ? Std(tile->ID) + " (document)" : shown,
                                       Inside(RectOf(*text)));
            }
        }
        return texts;
    }
    /// The faded texts off the tiles: the static texts and labels of the shown page (the filter
    /// rows' and the settings page's headings), the check boxes' labels (the mark's column left
    /// out) and the status line.
    std::vector<std::pair<std::string, MRectT<int>>> FadedTexts()
    {
        const std::vector<MControl*> tiles = Tiles();
        const auto onTile = [&tiles](MControl* c) {
            for (; c != nullptr; c = c->Parent)
                if (std::find(tiles.begin(), tiles.end(), c) != tiles.end())
                    return true;
            return false;
        };
        std::vector<std::pair<std::string, MRectT<int>>> texts;
        for (MControlContent* control : Shown<MControlContent>(Window())) {
            auto* box = dynamic_cast<MCheckBox*>(control);
            const bool faded = box != nullptr || dynamic_cast<MStatic*>(control) != nullptr ||
                               dynamic_cast<MLabel*>(control) != nullptr;
            const std::string shown = Std(control->GetContentRef().GetText());
            if (!faded || onTile(control) || shown.find_first_not_of(' ') == std::string::npos)
                continue;
            MRectT<int> r = RectOf(*control);
            if (box != nullptr)
                r.left = std::max(r.left, control->AbsolutePosition.x + box->ControlRect.left +
                                              Style().GetCheckBoxMarkSize(*box).x);
            texts.emplace_back(shown + (control->IsEnabled() ? "" : " (disabled)"), r);
        }
        return texts;
    }
    /// The first plug-in installed, its tile selected and saying "Installed"; the first add-on
    /// installed, its tile saying so in the same blue.
    void InstallFirstPluginAndAddon()
    {
        Vantreel::MPluginItem& plugin = v->PluginItems.front();
        plugin.Installed = 1;
        auto& tile = *static_cast<Vantreel::MPluginTileControl*>(plugin.Tile);
        tile.Refresh(plugin);
        ASSERT_FALSE(v->AddonItems.empty());
        Vantreel::MItem& addon = *v->AddonItems.front();
        addon.Install = 1;
        addon.Installed = 1;
        addon.UpdateStatus();
        Drain();
        ASSERT_EQ(tile.ToggleState, 1);
        ASSERT_NE(Std(tile.StatusText->GetContentRef().GetText()).find("Installed"), std::string::npos);
        ASSERT_EQ(Std(v->Pages->Rows.front()->StatusText->GetContentRef().GetText()).find("Installed"), 0u);
    }
    /// The rows of the shown pop-up menu whose typical pixel makes less than 3:1 with the row,
    /// each with its ratio: every enabled row, current or not, and the Close button below them (a
    /// disabled row is dimmed on purpose).
    std::vector<std::string> FaintRowsOf(MMenuBase& menu)
    {
        MBitmap shot;
        EXPECT_TRUE(system->GetScreenshot(menu, shot));
        const MVector2DT<int> at = menu.AbsolutePosition;
        std::vector<std::pair<std::string, MRectT<int>>> rows;
        for (int i = 0; i < menu.GetCount(); ++i) {
            if (!menu.GetItem(i)->IsEnabled())
                continue;
            const MRectT<int> r = menu.GetItemRect(i);
            rows.emplace_back("row " + std::to_string(i) + (i == menu.GetCurrent() ? " (current)" : ""),
                              Inside({at.x + r.left, at.y + r.top, at.x + r.right, at.y + r.bottom}));
        }
        if (menu.CloseButton != nullptr && menu.CloseButton->IsVisible())
            rows.emplace_back("Close", Inside(RectOf(*menu.CloseButton)));
        EXPECT_GE(rows.size(), 2u);
        return FaintTexts(shot, rows, TypicalContrast);
    }
    /// The lines of the shown help menu's rows (a title above a faded description) whose typical
    /// pixel makes less than 3:1 with the row, each with its ratio: every enabled row with the
    /// pointer on it (the current row) and with the pointer on the Close button below the rows.
    /// The icon's column, which has a fill of its own, is left out.
    std::vector<std::string> FaintLinesOf(MMenuBase& menu)
    {
        std::vector<std::string> faint;
        const MVector2DT<int> at = menu.AbsolutePosition;
        const int icon = Style().GetMetrics(MStyleMetrics::MaxStdIconSizeX) + Style().ConvertStandardX(8);
        std::vector<int> pointed;
        for (int i = 0; i < menu.GetCount(); ++i)
            if (menu.GetItem(i)->IsEnabled())
                pointed.push_back(i);
        if (pointed.empty())
            return {"no enabled row"};
        if (menu.CloseButton != nullptr && menu.CloseButton->IsVisible())
            pointed.push_back(-1);
        for (const int on : pointed) {
            if (on >= 0) {
                const MRectT<int> r = menu.GetItemRect(on);
                system->MoveMouseTo(menu, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
            } else {
                system->MoveMouseTo(*menu.CloseButton);
            }
            Drain();
            if (on >= 0 && menu.GetCurrent() != on)
                faint.push_back("row " + std::to_string(on) + " not current under the pointer");
            MBitmap shot;
            EXPECT_TRUE(system->GetScreenshot(menu, shot));
            for (int i = 0; i < menu.GetCount(); ++i) {
                if (!menu.GetItem(i)->IsEnabled())
                    continue;
                const MRectT<int> row = menu.GetItemRect(i);
                const int middle = (row.top + row.bottom) / 2;
                const std::string name =
                    "row " + std::to_string(i) + (i == menu.GetCurrent() ? " (current)" : "");
                for (const std::string& text : FaintTexts(shot,
                                                          {{name + " title",
                                                            {at.x + row.left + icon, at.y + row.top + 1,
                                                             at.x + row.right - 2, at.y + middle - 1}},
                                                           {name + " second line",
                                                            {at.x + row.left + icon, at.y + middle + 1,
                                                             at.x + row.right - 2, at.y + row.bottom - 1}}},
                                                          TypicalContrast))
                    faint.push_back(text);
            }
        }
        return faint;
    }
    /// The texts of the other windows a user meets, each judged on its own picture as the pages'
    /// texts are, by its strongest pixel (below 3:1 named with its ratio): an error box, the question of
    /// "Uninstall all" (answered No) as the program shows them, the style window and the folder chooser of
    /// "Load offline installation data" (cancelled).
    std::vector<std::string> FaintTextsOfTheOtherWindows()
    {
        // Shared with the script's steps, which a window that never shows leaves behind.
        auto faint = std::make_shared<std::vector<std::string>>();
        const auto judge = [this](std::vector<std::string>& found, const std::string& what,
                                  MControl& window) {
            MBitmap shot;
            EXPECT_TRUE(system->GetScreenshot(window, shot));
            const std::vector<std::pair<std::string, MRectT<int>>> texts = TextsOf(window);
            if (texts.size() < 2)
                found.push_back(what + ": fewer than two texts");
            for (const std::string& text : FaintTexts(shot, texts))
                found.push_back(what + ": " + text);
        };
        const auto closes = [&](const std::string& what, const std::function<void()>& open) {
            system->DoInModal(
                [judge, faint, what](MWindowSystemHeadless& s, MControl& window) {
                    judge(*faint, what, window);
                    s.EndModal(window, MModalValue::Cancel);
                },
                MStringT<60>(what.c_str()));
            const int steps = system->GetScriptStepCount();
            open();
            Drain();
            if (system->GetScriptStepCount() == steps)
                faint->push_back(what + ": not shown");
        };
        closes("the error box", [this] { v->ReportError("The package of Orbisynth is damaged."); });
        // The question "Uninstall all" asks where a package is installed, as the program asks it.
        closes("the question of Uninstall all",
               [this] { v->Ask("Do you want to uninstall all plugins?", false); });
        closes("the folder chooser", [this] { v->OnLoadOfflineInstallData(); });
        MTexturedStyleConfiguration& window = Open();
        judge(*faint, "the style window", window);
        Click(Child(window, "cancel"));
        return *faint;
    }
    /// On the plug-ins page, as a user meets them: the version switcher's menu (a click on it) and
    /// the search field's right-click menu, a part of its text selected, each row whose typical
    /// pixel makes less than 3:1 with the row, the help menu of INSTALL / CHANGE (a right click),
    /// each line of its rows that does, and the selected text when it makes less with the
    /// selection. The menus are closed and the search field cleared again.
    std::vector<std::string> FaintMenuRowsAndSelectedText()
    {
        v->SelectPage(0);
        Drain();
        std::vector<std::string> faint;
        system->AdvanceClock(600);
        system->MoveMouseTo(*v->InstallChangeButton);
        system->Click(MEventTranslator::RightButton);
        Drain();
        if (auto* help = dynamic_cast<MMenu*>(mModule->GetCurrentPopup()); help != nullptr)
            for (const std::string& text : FaintLinesOf(*help))
                faint.push_back("help menu " + text);
        else
            faint.push_back("no help menu on a right click");
        mModule->SetCurrentPopup(nullptr);
        Drain();
        MControl* switcher = ShownById(Window(), "VersionMode");
        auto* search = dynamic_cast<MEdit*>(ShownById(Window(), "Search"));
        MControl* clear = ShownById(Window(), "Clear");
        if (switcher == nullptr || search == nullptr || clear == nullptr)
            return {"no version switcher, search field or its Clear button"};
        Click(*switcher);
        auto* versions = dynamic_cast<MMenu*>(mModule->GetCurrentPopup());
        if (versions == nullptr || versions->GetItem(versions->GetCurrent()) == nullptr)
            return {"no menu with a current row"};
        for (const std::string& text : FaintRowsOf(*versions))
            faint.push_back(text);
        mModule->SetCurrentPopup(nullptr);
        Drain();

        Click(*search);
        system->TypeText("Orbisynth");
        Drain();
        const MBitmap unselected = Screenshot();
        system->SetModifiers(false, false, true);
        for (int i = 0; i < 4; ++i)
            system->PressKey(MKeyCode::Left);
        system->SetModifiers(false, false, false);
        Drain();
        // The selection is the part of the field that changed; the caret's column beside it is
        // left out.
        const MBitmap selected = Screenshot();
        const MRectT<int> field = RectOf(*search);
        MRectT<int> changed{field.right, field.bottom, field.left, field.top};
        for (int y = field.top; y <= field.bottom; ++y)
            for (int x = field.left; x <= field.right; ++x)
                if (unselected.GetRow(y)[x] != selected.GetRow(y)[x])
                    changed = {std::min(changed.left, x), std::min(changed.top, y),
                               std::max(changed.right, x), std::max(changed.bottom, y)};
        if (changed.GetWidth() < 10)
            faint.push_back("no selection shows");
        else
            for (const std::string& text :
                 FaintTexts(selected,
                            {{"the selected text",
                              {changed.left + 2, changed.top, changed.right - 2, changed.bottom}}},
                            TypicalContrast))
                faint.push_back(text);

        system->AdvanceClock(600);
        system->MoveMouseTo(*search);
        system->Click(MEventTranslator::RightButton);
        Drain();
        if (auto* edit = dynamic_cast<MMenu*>(mModule->GetCurrentPopup()); edit != nullptr)
            for (const std::string& text : FaintRowsOf(*edit))
                faint.push_back(text);
        else
            faint.push_back("no menu on a right click");
        mModule->SetCurrentPopup(nullptr);
        Click(*clear);
        return faint;
    }
    /// The inside of r, a few pixels in from its edge: a rounded picture's rim left out.
    MRectT<int> Inside(MRectT<int> r)
    {
        const int in = Style().ConvertStandardX(4);
        return {r.left + in, r.top + in, r.right - in, r.bottom - in};
    }
    /// A list window whose first row is selected: the strongest contrast its text makes with the
    /// selected row.
    double SelectedRowContrast()
    {
        std::unique_ptr<MListBoxWindow> owned(new MListBoxWindow(Window(), "Addons", "Select addons", 0));
        MListBoxWindow& list = *owned;
        list.List->GetList().Add(new MListBoxStringItem("Orbisynth Choirs"));
        list.List->GetList().Add(new MListBoxStringItem("Ripple Delay"));
        list.FirstInitialize();
        list.List->SetSelectedOnly(0, 0);
        list.Show();
        Drain();
        MBitmap shot;
        EXPECT_TRUE(system->GetScreenshot(list, shot));
        const MRectT<int> row = list.List->GetItemRect(0);
        const MVector2DT<int> at = list.List->AbsolutePosition;
        const std::vector<MColor> pixels =
            PixelsIn(shot, Inside({at.x + row.left, at.y + row.top, at.x + row.right, at.y + row.bottom}));
        list.Hide();
        return StrongestContrast(pixels, Commonest(pixels));
    }
    MBitmap Screenshot()
    {
        MBitmap shot;
        EXPECT_TRUE(system->GetScreenshot(Window(), shot));
        return shot;
    }
    MVector2DT<int> MainMinimalSize()
    {
        Window().DetectMinimalSize();
        return Window().MinimalSize;
    }
    /// The main window's pixel at its middle (the page's background).
    MColor MiddlePixel()
    {
        MBitmap shot;
        EXPECT_TRUE(system->GetScreenshot(Window(), shot));
        return shot.GetRow(Window().Size.y / 2)[Window().Size.x / 2];
    }
    /// A list window of two entries that differ only in case: whether they are drawn alike.
    bool ListEntriesLookAlike()
    {
        std::unique_ptr<MListBoxWindow> owned(new MListBoxWindow(Window(), "Addons", "Select addons", 0));
        MListBoxWindow& list = *owned;
        list.List->GetList().Add(new MListBoxStringItem("Ripple"));
        list.List->GetList().Add(new MListBoxStringItem("Orbisynth Choirs"));
        list.List->GetList().Add(new MListBoxStringItem("ORBISYNTH CHOIRS"));
        list.FirstInitialize();
        list.Show();
        Drain();
        MBitmap shot;
        EXPECT_TRUE(system->GetScreenshot(list, shot));
        const MRectT<int> a = list.List->GetItemRect(1), b = list.List->GetItemRect(2);
        const MVector2DT<int> at = list.List->AbsolutePosition;
        // The light text on the dark rows; the rows' striped background is left out.
        const auto inked = [&shot](int x, int y) {
            const MColor p = shot.GetRow(y)[x];
            return p.Red + p.Green + p.Blue > 450;
        };
        // Edges blend with the stripes: alike is all but a few of the text's pixels.
        int ink = 0, differing = 0;
        for (int y = 0; y < std::min(a.GetHeight(), b.GetHeight()); ++y)
            for (int x = 0; x < std::min(a.GetWidth(), b.GetWidth()); ++x) {
                const bool first = inked(at.x + a.left + x, at.y + a.top + y);
                ink += first;
                differing += first != inked(at.x + b.left + x, at.y + b.top + y);
            }
        const bool same = ink > 0 && differing * 10 < ink;
        list.Hide();
        return same;
    }

    std::unique_ptr<MWindowsModule> mModule;
    MWindowSystemHeadless* system = nullptr;
    std::unique_ptr<Vantreel> v;
    std::string mLog, mSettings, mSteel;
};

} // namespace

TEST_F(StyleWindowOnBuiltInStyle, EverySettingAppliesAtOnceIsShownAgainAndSurvivesARestart)
{
    Start();
    ASSERT_EQ(Std(Style().StyleName), "Charcoal");
    const MVector2DT<int> plain = MainMinimalSize();
    const MColor background = MiddlePixel();
    EXPECT_TRUE(ListEntriesLookAlike());

    MTexturedStyleConfiguration& window = Open();
    ASSERT_EQ(window.SizeSelector->GetSelected(), 4);
    ClickItem(*window.SizeSelector, 5);
    EXPECT_DOUBLE_EQ(Style().Resize, 1.2);
    const MVector2DT<int> larger = MainMinimalSize();
    EXPECT_GT(larger.x, plain.x);
    EXPECT_GT(larger.y, plain.y);
    Click(Switch(window, "InvertColors"));
    EXPECT_EQ(Style().Inverted, 1);
    // The page's background turns from dark to light, or the other way.
    const MColor inverted = MiddlePixel();
    const int lightBefore = background.Red + background.Green + background.Blue;
    const int lightAfter = inverted.Red + inverted.Green + inverted.Blue;
    EXPECT_GT(std::abs(lightAfter - lightBefore), 200) << lightBefore << " " << lightAfter;
    Click(Switch(window, "EnableUpperCase"));
    EXPECT_EQ(Style().UpperCase, 0);
    EXPECT_FALSE(ListEntriesLookAlike());
    const MVector2DT<int> changed = MainMinimalSize();
    Click(Child(window, "ok"));

    // Opened again, the window shows what is in force.
    MTexturedStyleConfiguration& again = Open();
    EXPECT_EQ(again.SizeSelector->GetSelected(), 5);
    EXPECT_EQ(again.Invert, 1);
    EXPECT_EQ(again.UpperCase, 0);
    Click(Child(again, "ok"));

    Quit();
    Start();
    EXPECT_DOUBLE_EQ(Style().Resize, 1.2);
    EXPECT_EQ(MainMinimalSize(), changed);
    EXPECT_EQ(Style().Inverted, 1);
    EXPECT_EQ(MiddlePixel(), inverted);
    EXPECT_FALSE(ListEntriesLookAlike());
    MTexturedStyleConfiguration& restarted = Open();
    EXPECT_EQ(restarted.SizeSelector->GetSelected(), 5);
    EXPECT_EQ(restarted.Invert, 1);
    EXPECT_EQ(restarted.UpperCase, 0);
    Click(Child(restarted, "cancel"));
}

// A style chosen in the list is the one the windows lay out and paint with next, also after a
// restart; the built-in style chosen again comes back without a file.
TEST_F(StyleWindowOnBuiltInStyle, AStyleChosenInTheListIsTheStyleOfTheNextPaint)
{
    Start();
    const MVector2DT<int> charcoal = MainMinimalSize();
    MBitmap before;
    ASSERT_TRUE(system->GetScreenshot(Window(), before));
    MTexturedStyleConfiguration& window = Open();
    ASSERT_EQ(window.StyleNames.GetCount(), 2);
    ASSERT_EQ(Std(window.StyleNames[1]), "Steel");
    ClickItem(*window.StyleSelector, 1);
    EXPECT_EQ(Std(Style().StyleName), "Steel");
    const MVector2DT<int> steel = MainMinimalSize();
    EXPECT_GT(steel.y, charcoal.y);
    Window().Initialize();
    Drain();
    MBitmap after;
    ASSERT_TRUE(system->GetScreenshot(Window(), after));
    bool differs = false;
    for (int y = 0; y < std::min(before.GetHeight(), after.GetHeight()) && !differs; ++y)
        for (int x = 0; x < std::min(before.GetWidth(), after.GetWidth()) && !differs; ++x)
            differs = before.GetRow(y)[x] != after.GetRow(y)[x];
    EXPECT_TRUE(differs);
    Click(Child(window, "ok"));

    Quit();
    Start();
    EXPECT_EQ(Std(Style().StyleName), "Steel");
    EXPECT_EQ(MainMinimalSize(), steel);
    MTexturedStyleConfiguration& back = Open();
    EXPECT_EQ(back.StyleSelector->GetSelected(), 1);
    ClickItem(*back.StyleSelector, 0);
    EXPECT_EQ(Std(Style().StyleName), "Charcoal");
    EXPECT_EQ(MainMinimalSize(), charcoal);
    Click(Child(back, "ok"));
}

// A settings file the program cannot read leaves it on the built-in style as it comes.
TEST_F(StyleWindowOnBuiltInStyle, ADamagedSettingsFileStartsOnTheBuiltInStyle)
{
    Start();
    const MVector2DT<int> plain = MainMinimalSize();
    const std::string file = Std(mModule->GetStyleSettingsPath(1));
    Quit();
    for (const std::string& bytes :
         {std::string("<StyleConfiguration Resize=\"1.4\" Style=\"Steel"), std::string("\x1f\x8b garbage"),
          std::string("<StyleConfiguration Resize=\"1.0\" Style=\"Gone\"/>")}) {
        WriteBytes(file, bytes);
        Start();
        EXPECT_EQ(Std(Style().StyleName), "Charcoal") << bytes;
        EXPECT_EQ(MainMinimalSize(), plain) << bytes;
        Quit();
    }
}

// Each colour of the window, set to a vivid value with its colour button, turns what it is for in
// the main window to that colour at once, and again after a restart: the window's background,
// the panels' caption bands and the displays (title and border), the texts, and the chosen tab
// (highlights). Cancel puts back the colours the window found.
TEST_F(StyleWindowOnBuiltInStyle, EachColourRecoloursWhatItIsForAtOnceAndAfterARestart)
{
    Start(true);
    const MBitmap plain = Screenshot();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_LT(ShareNear(PixelsIn(plain, WhereColourShows(i)), kVivid[i]), 0.001);
        MTexturedStyleConfiguration& window = Open();
        PickColour(window, i, kVivid[i]);
        EXPECT_EQ(Style().ConfiguredMainColors[i], kVivid[i]);
        EXPECT_GT(ShareNear(PixelsIn(Screenshot(), WhereColourShows(i)), kVivid[i]), kVividShare[i]);
        Click(Child(window, "ok"));
    }
    // The focus ring of a button takes the highlights' hue too.
    for (int step = 0; step < 10 && dynamic_cast<MButton*>(Window().FocusedControl) == nullptr; ++step) {
        system->PressKey(MKeyCode::Tab);
        Drain();
    }
    ASSERT_NE(dynamic_cast<MButton*>(Window().FocusedControl), nullptr);
    const MRectT<int> ringed = RectOf(*Window().FocusedControl);
    int magenta = 0;
    for (MColor p : PixelsIn(Screenshot(), ringed))
        magenta += p.Red > 200 && p.Blue > 200 && p.Green < 140;
    EXPECT_GT(magenta, ringed.GetWidth() + ringed.GetHeight());

    Quit();
    Start(true);
    const MBitmap restarted = Screenshot();
    for (int i = 0; i < 4; ++i)
        EXPECT_GT(ShareNear(PixelsIn(restarted, WhereColourShows(i)), kVivid[i]), kVividShare[i]) << i;

    MTexturedStyleConfiguration& window = Open();
    PickColour(window, 0, MColor(0, 0, 0xFF));
    EXPECT_LT(ShareNear(PixelsIn(Screenshot(), WhereColourShows(0)), kVivid[0]), 0.001);
    Click(Child(window, "cancel"));
    EXPECT_EQ(Style().ConfiguredMainColors[0], kVivid[0]);
    EXPECT_GT(ShareNear(PixelsIn(Screenshot(), WhereColourShows(0)), kVivid[0]), kVividShare[0]);
}

// A colour scheme chosen with the window's Next button recolours the main window as the colour
// buttons do.
TEST_F(StyleWindowOnBuiltInStyle, AColourSchemeRecoloursTheMainWindow)
{
    MXmlItem schemes;
    LoadXmlText(schemes, "<p><preset name=\"Vivid\" MainColor0=\"" + Std(kVivid[0].GetString()) +
                             "\" MainColor1=\"" + Std(kVivid[1].GetString()) + "\" MainColor3=\"" +
                             Std(kVivid[3].GetString()) + "\"/><preset name=\"Plain\"/></p>");
    schemes.SaveMBX(
        MModule::GetDataPath_File_User_RootLevel(MStringT<60>("StyleSettings_Charcoal.presets"), 0), 0);
    Start(true);
    MTexturedStyleConfiguration& window = Open();
    Click(Switch(window, "Next"));
    ASSERT_EQ(Style().ConfiguredMainColors[0], kVivid[0]);
    for (int i : {0, 1, 3})
        EXPECT_GT(ShareNear(PixelsIn(Screenshot(), WhereColourShows(i)), kVivid[i]), kVividShare[i]) << i;
    Click(Child(window, "cancel"));
}

// Inverted, every text of the three pages and of the colour editor stands out from what it is
// drawn on (a contrast ratio of at least 3:1 for its strongest pixel), and each ticked box shows
// its tick apart from the box.
TEST_F(StyleWindowOnBuiltInStyle, InvertedEveryTextAndTickOfThePagesAndTheColourEditorStaysReadable)
{
    Start(true);
    MTexturedStyleConfiguration& window = Open();
    Click(Switch(window, "InvertColors"));
    ASSERT_EQ(Style().Inverted, 1);
    MControl* button = ShownById(window, "maincoloreditor0");
    ASSERT_NE(button, nullptr);
    system->DoInModal(
        [this](MWindowSystemHeadless&, MControl& editor) {
            MBitmap shot;
            EXPECT_TRUE(system->GetScreenshot(editor, shot));
            const auto texts = TextsOf(editor);
            EXPECT_GT(texts.size(), 10u);
            EXPECT_EQ(FaintTexts(shot, texts), std::vector<std::string>());
            editor.EndModal(MModalValue::Cancel);
        },
        "look");
    Click(*button);
    Click(Child(window, "ok"));

    for (int page = 0; page < 3; ++page) {
        SCOPED_TRACE(page);
        v->SelectPage(page);
        Drain();
        const MBitmap shot = Screenshot();
        const std::vector<std::pair<std::string, MRectT<int>>> texts = PageTexts();
        EXPECT_GT(texts.size(), 5u);
        EXPECT_EQ(FaintTexts(shot, texts), std::vector<std::string>());
        // The box is the saturated part of the mark's square; its tick the pixels within it that
        // stand out from the box's fill.
        for (MCheckBox* box : Shown<MCheckBox>(Window())) {
            const MRectT<int> r = RectOf(*box);
            if (box->GetCheck() != 1 || !box->IsEnabled() || r.IsEmpty())
                continue;
            MRectT<int> mark{r.right, r.bottom, r.left, r.top};
            std::vector<MColor> fill;
            for (int y = r.top; y <= r.bottom; ++y)
                for (int x = r.left; x <= r.left + r.bottom - r.top; ++x) {
                    const MColor p = shot.GetRow(y)[x];
                    unsigned char hue = 0, saturation = 0, value = 0;
                    p.GetHSV(hue, saturation, value);
                    if (saturation < 150 || value < 40)
                        continue;
                    fill.push_back(p);
                    mark = {std::min(mark.left, x), std::min(mark.top, y), std::max(mark.right, x),
                            std::max(mark.bottom, y)};
                }
            ASSERT_FALSE(fill.empty()) << Std(box->Content.GetText());
            EXPECT_GE(StrongestContrast(PixelsIn(shot, mark), Commonest(fill)), 3)
                << Std(box->Content.GetText());
        }
    }
}

// The download bar's percentage, the bar idle at the last progress, reads over the filled and the
// empty part (a label across both halves of a half-full bar): plain and inverted, on a light blue
// title and border and on light highlights.
TEST_F(StyleWindowOnBuiltInStyle, TheProgressPercentageReadsOverTheFilledAndTheEmptyPart)
{
    struct Case
    {
        const char* Name;
        int Colour;
        MColor Value;
        bool Inverted;
    };
    const Case cases[] = {
        {"as it comes", -1, MColor(), false},
        {"inverted", -1, MColor(), true},
        {"title and border 0069FF", 1, MColor(0x00, 0x69, 0xFF), false},
        {"highlights yellow", 3, MColor(0xFF, 0xFF, 0x00), false},
        {"highlights yellow, inverted", 3, MColor(0xFF, 0xFF, 0x00), true},
    };
    Start(true);
    MProgressBar& bar = *v->Pages->DownloadProgressBar;
    ASSERT_FALSE(bar.IsEnabled());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        MTexturedStyleConfiguration& window = Open();
        if (c.Inverted)
            Click(Switch(window, "InvertColors"));
        if (c.Colour >= 0)
            PickColour(window, c.Colour, c.Value);
        for (const double ratio : {0.0, 0.5, 1.0}) {
            SCOPED_TRACE(ratio);
            bar.SetValue(ratio, 1);
            Drain();
            const MBitmap shot = Screenshot();
            const MRectT<int> r = Inside(RectOf(bar));
            const int middle = (r.left + r.right) / 2;
            std::vector<std::pair<std::string, MRectT<int>>> parts = {{"the whole bar", r}};
            if (ratio == 0.5)
                parts = {{"the filled half", {r.left, r.top, middle - 2, r.bottom}},
                         {"the empty half", {middle + 2, r.top, r.right, r.bottom}}};
            EXPECT_EQ(FaintTexts(shot, parts), std::vector<std::string>());
        }
        Click(Child(window, "cancel"));
    }
}

// The colour editor's sliders, half full with a half-transparent grey, show their values over the
// filled and the empty part alike, plain and inverted.
TEST_F(StyleWindowOnBuiltInStyle, TheColourEditorsSliderValuesReadOverTheFilledAndTheEmptyPart)
{
    Start(true);
    for (const bool inverted : {false, true}) {
        SCOPED_TRACE(inverted);
        MTexturedStyleConfiguration& window = Open();
        if (inverted)
            Click(Switch(window, "InvertColors"));
        MControl* button = ShownById(window, "maincoloreditor0");
        ASSERT_NE(button, nullptr);
        system->DoInModal(
            [this](MWindowSystemHeadless&, MControl& editor) {
                dynamic_cast<MColorEditor&>(editor).SetColorEdited(
                    MColorEditor::Storage::Value(MColor(128, 128, 128, 128)), 1, 0);
                Drain();
                MBitmap shot;
                EXPECT_TRUE(system->GetScreenshot(editor, shot));
                const std::vector<MTracker*> sliders = Shown<MTracker>(editor);
                EXPECT_EQ(sliders.size(), 7u);
                for (MTracker* slider : sliders) {
                    // Hue and saturation of a grey are 0: their values lie on the track alone.
                    if (slider->Value->GetRatioVisual() < 0.25)
                        continue;
                    const MRectT<int> r = Inside(RectOf(*slider));
                    const int middle = (r.left + r.right) / 2;
                    const std::string name = Std(slider->ID);
                    EXPECT_EQ(FaintTexts(shot, {{name + " filled", {r.left, r.top, middle - 2, r.bottom}},
                                                {name + " empty", {middle + 2, r.top, r.right, r.bottom}}}),
                              std::vector<std::string>());
                }
                editor.EndModal(MModalValue::Cancel);
            },
            "look");
        Click(*button);
        Click(Child(window, "cancel"));
    }
}

// An installed plug-in's tile is selected (green) and says "Installed" in the indicator blue,
// which reads on it, plain and inverted.
TEST_F(StyleWindowOnBuiltInStyle, TheInstalledStatusReadsOnItsSelectedTile)
{
    Start(true);
    ASSERT_FALSE(v->PluginItems.empty());
    Vantreel::MPluginItem& item = v->PluginItems.front();
    auto& tile = *static_cast<Vantreel::MPluginTileControl*>(item.Tile);
    item.Installed = 1;
    tile.Refresh(item);
    Drain();
    ASSERT_EQ(tile.ToggleState, 1);
    for (const bool inverted : {false, true}) {
        SCOPED_TRACE(inverted);
        MTexturedStyleConfiguration& window = Open();
        if (inverted)
            Click(Switch(window, "InvertColors"));
        Click(Child(window, "ok"));
        EXPECT_EQ(FaintTexts(Screenshot(), {{Std(tile.StatusText->GetContentRef().GetText()),
                                             Inside(RectOf(*tile.StatusText))}}),
                  std::vector<std::string>());
    }
}

// Whatever colour a user picks for the background, the title and border or the highlights, plain
// or inverted, every text of the three pages, the chosen tab's and a selected row's stand out from
// what they are drawn on (a contrast ratio of at least 3:1 for their strongest pixel); the texts on
// the tiles, an installed plug-in's selected tile and an installed add-on's among them, the faded
// texts off them (the filter rows, the settings page's boxes, enabled and as a run disables them,
// and the status line), the version menu's current row and each line of the help menu's row (its
// faded second line too), current or not, make 3:1 by their typical pixel. On the colours near
// the turn, so do the texts of an error box, of the question of "Uninstall all", of the style
// window and of the folder chooser, by their strongest pixel as the pages' texts.
class EveryColourAUserPicks : public StyleWindowOnBuiltInStyle,
                              public testing::WithParamInterface<std::tuple<int, bool>>
{};

TEST_P(EveryColourAUserPicks, KeepsEveryTextReadable)
{
    const std::pair<const char*, MColor> picked[] = {
        {"navy", MColor(0x00, 0x00, 0x80)},
        {"maroon", MColor(0x80, 0x00, 0x00)},
        {"purple", MColor(0x80, 0x00, 0x80)},
        {"blue", MColor(0x00, 0x00, 0xFF)},
        {"mid blue", MColor(0x00, 0x00, 0xC0)},
        {"dark green", MColor(0x00, 0x64, 0x00)},
        {"teal", MColor(0x00, 0x80, 0x80)},
        {"olive", MColor(0x80, 0x80, 0x00)},
        {"grey", MColor(0x80, 0x80, 0x80)},
        {"silver", MColor(0xC0, 0xC0, 0xC0)},
        {"white", MColor(0xFF, 0xFF, 0xFF)},
        {"yellow", MColor(0xFF, 0xFF, 0x00)},
        {"orange", MColor(0xFF, 0xA5, 0x00)},
        {"red", MColor(0xFF, 0x00, 0x00)},
        {"black", MColor(0x00, 0x00, 0x00)},
        // Around the grey where texts turn from light to dark.
        {"grey 666666", MColor(0x66, 0x66, 0x66)},
        {"grey 6A6A6A", MColor(0x6A, 0x6A, 0x6A)},
        {"grey 6B6B6B", MColor(0x6B, 0x6B, 0x6B)},
        {"grey 6C6C6C", MColor(0x6C, 0x6C, 0x6C)},
        {"grey 707070", MColor(0x70, 0x70, 0x70)},
        {"grey 767676", MColor(0x76, 0x76, 0x76)},
        {"red B83C3C", MColor(0xB8, 0x3C, 0x3C)},
        {"red C04040", MColor(0xC0, 0x40, 0x40)},
        {"red C84848", MColor(0xC8, 0x48, 0x48)},
    };
    const auto [i, inverted] = GetParam();
    Start(true);
    InstallFirstPluginAndAddon();
    // The colours are set as a user sets them: the style window opened, changed and closed with
    // Ok, so that the main window has the keys again.
    MTexturedStyleConfiguration& window = Open();
    if (inverted)
        Click(Switch(window, "InvertColors"));
    Click(Child(window, "ok"));
    ASSERT_EQ(Style().Inverted, inverted ? 1 : 0);
    EXPECT_EQ(FaintMenuRowsAndSelectedText(), std::vector<std::string>());
    for (const auto& [name, colour] : picked) {
        SCOPED_TRACE(name);
        PickColour(Open(), i, colour);
        Click(Child(*v->StyleConfigurationWindow, "ok"));
        ASSERT_EQ(Style().ConfiguredMainColors[i], colour);
        for (int page = 0; page < 3; ++page) {
            SCOPED_TRACE(page);
            v->SelectPage(page);
            Drain();
            const MBitmap shot = Screenshot();
            std::vector<std::pair<std::string, MRectT<int>>> texts = PageTexts();
            EXPECT_GT(texts.size(), 5u);
            texts.emplace_back("the chosen tab", Inside(WhereColourShows(3)));
            EXPECT_EQ(FaintTexts(shot, texts), std::vector<std::string>());
            EXPECT_EQ(FaintTexts(shot, TileTexts(), TypicalContrast), std::vector<std::string>());
            EXPECT_EQ(FaintTexts(shot, FadedTexts(), TypicalContrast), std::vector<std::string>());
            if (page == 2) {
                // A run disables the settings page's boxes: their look meanwhile reads as well.
                v->Pages->EnableInstallControls(false);
                Drain();
                EXPECT_EQ(FaintTexts(Screenshot(), FadedTexts(), TypicalContrast),
                          std::vector<std::string>());
                v->Pages->EnableInstallControls(true);
                Drain();
            }
        }
        if (i == 3) {
            EXPECT_GE(SelectedRowContrast(), 3);
        }
        // Near the turn, the boxes, the style window and the folder chooser too.
        if (const std::string picked(name); picked.starts_with("grey ") || picked.starts_with("red ")) {
            EXPECT_EQ(FaintTextsOfTheOtherWindows(), std::vector<std::string>());
        }
        EXPECT_EQ(FaintMenuRowsAndSelectedText(), std::vector<std::string>());
    }
}

/// The colour's name, and whether the style is inverted.
std::string ColourCaseName(const testing::TestParamInfo<std::tuple<int, bool>>& info)
{
    const char* const names[4] = {"Background", "TitleAndBorder", "", "Highlights"};
    return std::string(names[std::get<0>(info.param)]) + (std::get<1>(info.param) ? "Inverted" : "");
}

// Background, title and border, highlights; plain and inverted.
INSTANTIATE_TEST_SUITE_P(StyleWindowOnBuiltInStyle, EveryColourAUserPicks,
                         testing::Combine(testing::Values(0, 1, 3), testing::Bool()), ColourCaseName);
