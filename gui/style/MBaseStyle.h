#pragma once

#include "graphics/MAlphaMask.h"
#include "graphics/MBitmap.h"
#include "graphics/MFont.h"
#include "gui/core/MCursor.h"
#include "gui/core/MStyle.h"
#include "kernel/MArray.h"
#include "kernel/MColor.h"

#include <array>
#include <memory>

class MResourceLibrary;
class MStringList;
class MXmlItem;

namespace MStyleMetrics {
/// The value of each metric when the style XML does not set it.
extern const int32_t Defaults[50];
/// How each metric is scaled: 0 not, 1 by ConvertStandardX, 2 by ConvertStandardY.
extern const uint8_t ConvertStandard[50];
} // namespace MStyleMetrics

/// The style implementation under the concrete styles: the style resource library (the style
/// XML with its pictures and fonts), the configuration written onto the XML's root, and what
/// Initialize computes from both: flags, main colours, the resize factor, the 50 metrics, icons,
/// message bitmaps, fonts, cursors and colours. Until the textured style supplies painters it
/// serves the windows itself, without captions or borders. GUI thread only.
class MBaseStyle : public MStyle
{
public:
    /// While it lives, the control's upper-case flag is upper, and the fonts the style hands out
    /// have capitals only when it is set: fonts asked for by name through a drawer know no
    /// control, so a caption's own upper-case flag reaches its content this way. GUI thread only.
    class UpperCaseScope
    {
    public:
        UpperCaseScope(MBaseStyle& style, MControl& control, bool upper);
        ~UpperCaseScope();
        UpperCaseScope(const UpperCaseScope&) = delete;
        UpperCaseScope& operator=(const UpperCaseScope&) = delete;

    private:
        MBaseStyle& mStyle;
        MControl& mControl;
        uint8_t mStyleUpper;
        bool mControlUpper;
    };

    /// The text-shadow alpha of one control type.
    struct ContentRenderParams
    {
        uint8_t TextShadowAlpha = 0;
        /// From "textshadowalpha" (low byte), 0 when absent.
        void Load(MXmlItem& item);
    };

    MBaseStyle();
    ~MBaseStyle() override;

    // --- Resources and configuration --------------------------------------------------------------

    void Load(MStream& stream) override;
    void Save(MStream& stream) override;
    void SetResourceLibrary(MResourceLibrary& library) override;
    MStringT<60> GetResourcePath() override;
    void GetResourceList(MStringList& list) override;
    void LoadConfiguration(MXmlItem& configuration) override;
    void SaveConfiguration(MXmlItem& configuration) override;
    bool IsSameConfiguration(MXmlItem& configuration) override;
    MStyle* Duplicate() override { return new MBaseStyle; }
    /// Loads the library from a resource of the process's resources: in place when the program
    /// embeds them (the block lives as long as the program), else copied.
    static void LoadBuiltInLibrary(MResourceLibrary& library);
    /// The resource library; throws "Style resources have not been loaded." (code 0) without one.
    MResourceLibrary& GetResources();
    bool HasResources() const { return mLibrary != nullptr; }
    /// Gives up the library without deleting it (a borrowed one goes back to its owner).
    MResourceLibrary* ReleaseResources() { return mLibrary.release(); }
    /// Deletes the library.
    void DropResources() { mLibrary.reset(); }
    /// Loads the built-in library "mstyle" of the process's resources; when that throws
    /// MException, LoadConfiguration with an empty element instead.
    void LoadDefaults();
    /// Merges the colour scheme that "ColorScheme" names into the element when it asks for it
    /// ("SetDefaultColors"); a scheme that cannot be had removes the colour keys instead.
    void PreProcessConfiguration(MXmlItem& configuration);
    /// "MainColor0" to "MainColor4" of the item; absent ones mid grey (colour 4: colour 3, alpha 0).
    static void LoadMainColors(MXmlItem& item, MArray<MColor, 5, 0>& colours);

    /// Reads preset index of the colour schemes of the named style into out; throws MException
    /// when there is none. Installed by the preset manager's style presets; null: no schemes.
    static void (*LoadColorScheme)(const MStringT<60>& styleName, int index, MXmlItem& out);

    // --- Initialisation ------------------------------------------------------------------------------

    void Initialize(MWindowsModule& module) override;
    /// Fills the bitmap from the resource (TGA, else JPEG); 1 x 1 transparent when absent.
    void LoadStyleBitmap(MBitmap& bitmap, const MStringT<60>& id, char rescale);
    /// Fills the mask from the resource; cleared when absent.
    void LoadStyleAlphaMask(MAlphaMask& mask, const MStringT<60>& id, char rescale);
    /// A font size from an element's "height" and "width", scaled.
    void LoadFontDimensions(MXmlItem& item, float factor, float& width, float& height);

    // --- Answers ---------------------------------------------------------------------------------------

    MAlphaMask& GetIcon(MStdIcon::Enum icon, MControl* control, MControlState::Set state) override;
    MBitmap& GetBitmap(MStdBitmap::Enum bitmap, MControl* control, MControlState::Set state) override;
    MFont& GetFont(MStdFont::Enum font, MControl* control, MControlState::Set state) override;
    MCursor& GetCursor(int cursor, MControl& control, MControlState::Set state) override;
    /// The cursor record, decoded on first use.
    MCursor& GetCursor(int cursor);
    MColor GetColor(MStdColor::Enum colour, MControl* control, MControlState::Set state) override;
    MColor AdjustColor(MColor colour, MControl* control, MControlState::Set state) override;
    /// GetColor at opacity; red, green and blue, as a status is shown, in the tone of their hue
    /// that reads on the backdrop (kTextContrast), lighter or darker as the control's text is.
    /// A text drawn faded (opacity below 255) fades only as far as it still makes
    /// kFadedTextContrast laid over the backdrop, kTextContrast when disabled, and not at all
    /// where its full alpha falls short; one at full opacity keeps the state's dimming.
    MColor GetTextColor(MStdColor::Enum colour, MControl* control, MControlState::Set state, MColor backdrop,
                        uint8_t opacity) override;
    /// The contrast ratio a text keeps with what it is drawn on, that of body text: the typical
    /// pixel of a thin text, partly covered, still makes 3:1 then (at 3.5:1, 3.0 or less).
    static constexpr double kTextContrast = 4.5;
    /// The contrast ratio a faded text (a static, a check box's label) keeps, laid over what it
    /// is drawn on, where its full colour makes as much: more than kTextContrast, since the thin
    /// strokes of the light faces cover few pixels whole, so that their strongest pixel falls
    /// short of the colour (aimed at 5.5:1, a large "1" made 2.9:1 at its typical pixel).
    static constexpr double kFadedTextContrast = 6.0;
    MColor GetInactiveColor(MControl*) override;
    int GetMetrics(MStyleMetrics::Enum metric) override;
    double GetResizeFactor() const override { return mResizeFactor; }
    uint8_t GetTextShadowAlpha(MControl& control) override;
    MColor GetValueButtonColor(MControl& control) override;
    MColor GetSelectorColor(MControl& selector) override;
    /// The colour of a bar meter of the shape colour given.
    MColor GetBarMeterColor(MColor shape);

    void SetupControlClientArea(MControl& control, MRectT<int>& client, MRectT<int>& content) override;
    /// The caption band's top: the caption height with the control's window-border flag.
    virtual void FinishClientRectangle(MControl& control, MRectT<int>& rect);
    int GetSizeFromClientSize(MControl& control, char vertical, int clientSize) override;
    int GetClientSizeFromSize(MControl& control, char vertical, int size) override;
    bool IsInsideControlCaption(MControl& control, MVector2DT<int> point) override;
    MVector2DT<int> GetMinimalClientSize(MControl& control) override;
    MVector2DT<int> GetDefaultLayoutBorder(MControl& control) override;
    MVector2DT<int> GetCollapsedControlSize(MControl& control) override;
    void SetMinimalSizeAfterCollapse(MControl& control) override;
    MVector2DT<int> ClientAreaSizeToSize(MControl& control, MVector2DT<int> clientSize, char flag) override;

    /// The control is painted inverted: its inverted flag exclusive-or its painting inversion.
    virtual bool IsInverted(MControl& control, MControlState::Set state);
    /// Height of the caption band of a control type and caption size; the textured style's
    /// captions give it, the base has none.
    virtual int GetCaptionHeight(MControlType::Enum, MCaptionType::Enum, char) { return 0; }
    /// Border widths around the client area of a control type; the base has none.
    virtual MVector2DT<int> GetBorderSize(MControlType::Enum, char) { return {}; }

    // --- State (public: the style presets and the settings window read and set it) ------------------

    /// The cursors, fonts, icons and bitmaps, indexed by their enums.
    std::array<MCursor, 16> Cursors;
    std::array<MFont, 8> Fonts;
    std::array<MAlphaMask, 138> Icons;
    std::array<MBitmap, 5> Bitmaps;
    /// The standard colours and their contrast colours for inverted controls.
    MArray<MColor, 5, 0> Colors;
    MArray<MColor, 5, 0> ContrastColors;
    std::array<int32_t, 50> Metrics{};
    /// The table the icons are decoded from (26 or 13 pixels); null before Initialize.
    const void* IconSet = nullptr;
    MVector2DT<int> IconSize;
    /// Alpha factors of a disabled, focused, highlighted and clicked control.
    std::array<float, 4> StateAlphas{1.0f, 1.0f, 1.0f, 1.0f};
    uint8_t Inverted = 0;
    uint8_t UpperCase = 1;
    /// The main colours in effect (after inversion) and as configured.
    MArray<MColor, 5, 0> MainColors;
    MArray<MColor, 5, 0> ConfiguredMainColors;
    double Resize = 1.0;
    /// Set by the application with WindowDPIFactor before it initialises the style again.
    double Scale = 1.0;
    double WindowDPIFactor = 0.0;
    int32_t ColorScheme = -1;
    /// Set by SetResourceLibrary: per-window variants share this library.
    uint8_t LibraryShared = 0;
    std::array<MVector2DT<int>, 25> DefaultLayoutBorders{};
    std::array<ContentRenderParams, 25> ContentRendering{};
    /// The check marks of list and tree items ("controlcheckbox": off, on, grayed) and their alpha.
    std::array<MAlphaMask, 3> CheckMasks;
    uint8_t CheckAlpha = 255;

protected:
    /// The state factor: disabled, focused, highlighted and clicked alphas multiplied.
    float StateFactor(MControlState::Set state) const;
    /// The border of a control: the window border metrics for a top-level window, else
    /// GetBorderSize of its type.
    MVector2DT<int> BorderOf(MControl& control, char flag);
    /// Value-button and selector colouring: shape colour, accent, colorize colour, alpha.
    MColor AccentColor(MControl& control, int colorize, int alpha, bool alwaysAlpha);
    void InitializeFonts(MXmlItem& root);

    double mResizeFactor = 1.0;

private:
    std::unique_ptr<MResourceLibrary> mLibrary;
};
