#pragma once

#include "graphics/MColorOp.h"
#include "graphics/MRectangleDrawParams.h"
#include "gui/content/MContent.h"
#include "gui/controls/MListBoxItem.h"
#include "gui/style/MBaseStyle.h"
#include "kernel/MEventParams.h"
#include "kernel/MTagSet.h"

#include <array>
#include <list>
#include <memory>
#include <vector>

/// How the edges and the centre of a nine-patch fill their area.
namespace MBitmapFill {
enum Enum : uint8_t
{
    Stretch,
    HPattern,
    VPattern,
    Pattern,
    Disabled
};
/// "Stretch", "HPattern", "VPattern", "Pattern", "Disabled".
extern const char* const Names[5];
} // namespace MBitmapFill

/// How a painter decides whether its control is drawn inverted.
namespace MControlInversionAlgorithm {
enum Enum : int32_t
{
    NotInverted,
    Inverted,
    ByParent,
    Automatic
};
/// "Not inverted", "Inverted", "By the parent", "Automatic".
extern const char* const Names[4];
} // namespace MControlInversionAlgorithm

/// The style the program shows: every control type is drawn by painters read from the style
/// XML (images as nine-patches, rectangles with gradients and corners, captions), recoloured
/// towards the five main colours and the control's colourise colour. Windows on a screen of
/// another DPI factor get a variant of the style built for it. GUI thread only.
class MTexturedStyle : public MBaseStyle
{
public:
    static const char* const ID;

    // --- Painters ------------------------------------------------------------------------------

    /// Recolouring towards the main colours (at load) and the control's colour (at paint).
    struct ColorizationSettings
    {
        std::array<uint8_t, 5> ToMain{};
        std::array<uint8_t, 5> RectToMain{};
        int32_t ByColorize = 0;
        int32_t RectByColorize = 0;
        uint8_t WithSaturation = 1;
        uint8_t WithSaturationControl = 0;
        uint8_t WithBrightness = 1;
        MColorizationBrightnessAlgorithm::Enum Algorithm = MColorizationBrightnessAlgorithm::FullBrightness;

        void Load(MXmlItem& item, const ColorizationSettings& defaults, const char* prefix);
        /// The colour pulled towards the style's main colours by the fill (outline 0) or the
        /// outline strengths.
        MColor Colorize(MColor colour, MTexturedStyle& style, char outline) const;
    };

    struct ImageLoadingDefaults
    {
        ColorizationSettings Colorization;
        int32_t MinWidth = 0, MinHeight = 0, HCorner = 0, VCorner = 0;
        /// Never inherited: 1 unless the element itself says otherwise.
        int32_t Oversampling = 1;
        uint8_t HFill = MBitmapFill::Stretch, VFill = MBitmapFill::Stretch, Fill = MBitmapFill::Stretch;

        void Load(MXmlItem& item, const ImageLoadingDefaults& defaults);
    };

    struct PainterLoadingDefaults
    {
        int32_t Width = 0, Height = 0;
        uint8_t MinimalSizeByCorners = 0;
        int32_t CornerSize = 0, LineWidth = 1;
        MColorOp::Enum Op = MColorOp::AlphaBlend;
        uint8_t Alpha = 255;
        MColor FillColor{0, 0, 0, 0}, OutlineColor{0, 0, 0, 0};
        int32_t RectBorderX = 0, RectBorderY = 0, RectOffsetX = 0, RectOffsetY = 0;
        int32_t GradientStrength = 16;
        MGradientType::Enum GradientType = MGradientType::VerticalDouble;
        MCornerType::Enum CornerType = MCornerType::Round;
        MControlInversionAlgorithm::Enum Inversion = MControlInversionAlgorithm::Automatic;

        /// Reads the attributes over the defaults; with the style's InvertColors the two colours
        /// end inverted (inherited ones too).
        void Load(MXmlItem& item, MTexturedStyle& style, const PainterLoadingDefaults& defaults);
    };

    struct LoadingDefaults
    {
        ImageLoadingDefaults Image;
        PainterLoadingDefaults Painter;
    };

    /// One state of a control part: images drawn as nine-patches, and a framed rectangle.
    class Painter
    {
    public:
        /// A copy of an image recoloured for one control colourise colour.
        struct ColorizedBitmap
        {
            uint32_t Key = 0;
            MBitmap Bitmap;
        };
        struct Image
        {
            ImageLoadingDefaults Defaults;
            MBitmap Bitmap;
            /// Most recently used first; at most kMaxColorized.
            std::list<ColorizedBitmap> Colorized;

            void Load(MXmlItem& item, MTexturedStyle& style, const LoadingDefaults& defaults);
            /// The copy for the colour key, made or moved to the front.
            MBitmap& GetColorized(MColor z, const ColorizationSettings& settings);
        };
        static constexpr int kMaxColorized = 33;

        LoadingDefaults Defaults;
        int32_t Defined = 0;
        std::vector<std::unique_ptr<Image>> Images;
        MVector2DT<int> FirstImageSize{1, 1};
        /// Set by the knob descriptor only.
        const double* ValueRatio = nullptr;
        const double* StartRatio = nullptr;
        uint8_t Arc = 0, Rotate = 0;
        double BaseAngle = 0;

        Painter() = default;
        Painter(const Painter& other) { *this = other; }
        Painter& operator=(const Painter& other);

        /// Loads the state from its element; the oversampling factor of the last image rescaled
        /// (1 when none).
        int Load(MXmlItem& item, MTexturedStyle& style, const LoadingDefaults& defaults, int mode);
        void Initialize(MTexturedStyle& style);
        void Downsample();
        /// Drops the images and marks the state undefined.
        void Empty();
        void Paint(MControl& control, MDrawer& drawer, MRectT<int> rect, uint8_t stateAlpha, char stretch);
        /// Fill and outline recoloured by the control's colourise colour.
        void GetColors(MControl& control, MColor& fill, MColor& outline) const;
        /// The image for a rectangle of that size; null when none fits.
        Image* ChooseImage(int width, int height) const;
        /// What the rectangle part of Paint hands to the drawer, for effective alpha a.
        MRectangleDrawParams RectangleParams(MControl& control, MRectT<int> rect, uint8_t a) const;
        /// Sets the control's inverted flag by the inversion rule; 1 only for "By the parent".
        char SetupInversion(MControl& control) const;
        int Width() const { return Defaults.Painter.Width; }
        int Height() const { return Defaults.Painter.Height; }
    };

    /// One part of a control: seven state painters and the part's frame metrics.
    class ControlPainter
    {
    public:
        enum State
        {
            Normal,
            Focused,
            Hl,
            FocusedHl,
            Clicked,
            ClickedHl,
            Disabled,
            StateCount
        };
        std::array<Painter, StateCount> Painters;
        std::array<uint8_t, StateCount> Alphas{255, 255, 255, 255, 255, 255, 255};
        int32_t BorderX = 0, BorderY = 0, ContentOffsetX = 0, ContentOffsetY = 0;
        int32_t DefLayoutBorderX = 0, DefLayoutBorderY = 0;
        uint8_t InvertClicked = 0;

        void Load(MXmlItem& item, MTexturedStyle& style, int mode);
        /// Every state loses its images and its definition; metrics 0; alphas stay.
        void Empty();
        void Rotate();
        /// The state painter and alpha for a control state.
        const Painter& Choose(MControlState::Set state, uint8_t& alpha) const;
        Painter& Choose(MControlState::Set state, uint8_t& alpha)
        {
            return const_cast<Painter&>(static_cast<const ControlPainter*>(this)->Choose(state, alpha));
        }
        void Paint(MControl& control, MDrawer& drawer, MRectT<int> rect, MControlState::Set state,
                   char stretch);
        Painter& NormalPainter() { return Painters[Normal]; }
        const Painter& NormalPainter() const { return Painters[Normal]; }
    };

    /// A caption band of one size over a captioned control's body.
    struct CaptionDescriptor : ControlPainter
    {
        uint8_t TextBW = 1;
        MStdFont::Enum Font = MStdFont::Normal;
        int32_t CaptionHeight = 0, TopBorder = 0, CaptionImageHeight = 0;
        int32_t ContentTopBorder = 0, ContentBottomBorder = 0, ContentLeftBorder = 0, ContentRightBorder = 0;
        int32_t TextOffset = 0;
        uint8_t BackgroundUnderCaption = 0, PaintHighCaption = 1, CenterText = 1;

        void Load(MXmlItem& item, MTexturedStyle& style, int oversampling);
    };

    struct ControlWithCaptionPainter
    {
        ControlPainter Body;
        std::array<CaptionDescriptor, 3> Captions;

        void Clear();
        void Load(MXmlItem& item, MTexturedStyle& style);
        void Paint(MControl& control, MDrawer& drawer, MTexturedStyle& style, MRectT<int> rect,
                   MControlState::Set state);
    };

    // --- Descriptors ---------------------------------------------------------------------------

    struct ButtonDescriptor
    {
        ControlPainter Image;
        int32_t ContentMoveX = 0, ContentMoveY = 0;
        void Load(MXmlItem& item, MTexturedStyle& style);
    };

    struct CheckBoxDescriptor
    {
        ControlPainter Image, On, Off, Grayed;
        int32_t ContentSpace = 2;
        void Clear();
        void Load(MXmlItem& item, MTexturedStyle& style);
    };

    struct TrackerDescriptor
    {
        uint8_t Vertical = 0;
        ControlPainter Image, Selector, ValueButton, Pointer;
        int32_t SelectorOverlay = 0, BorderSize = 0, ValueBorderSize = 0, ResizePointerX = 1,
                ResizePointerY = 1;
        uint8_t ValueButtonEnabled = 0, PointerEnabled = 0;

        void Clear();
        void Load(MXmlItem& item, MTexturedStyle& style);
        /// Narrows the track; a is the position of ratio 0, b of ratio 1.
        void GetValuePositionRange(MControl& control, MRectT<int>& track, MVector2DT<int>& pointerSize,
                                   MRectT<int>& buttonArea, int& a, int& b, char withButton);
        /// The part of the track between the two ratios (1.7e308 for an absent end), from the
        /// value range a..b of GetValuePositionRange.
        MRectT<int> GetSelectedRect(MRectT<int> track, int a, int b, double startRatio,
                                    double endRatio) const;
        /// 1.7e308 for a ratio stands for an absent end. 1 when the control's own content is
        /// still to be painted.
        char Paint(MControl& control, MDrawer& drawer, double startRatio, double endRatio, MRectT<int> track,
                   MControlState::Set state, char withButton);
    };

    /// Knobs and rotators: a frame of a strip or a turned face chosen by the value, an arc from
    /// the value's origin, a pointer on a circle and an optional value button. Its painters
    /// point into it: it is loaded where it lives and never copied.
    struct RotatorDescriptor
    {
        uint8_t Enabled = 0;
        ControlPainter Image, CenterImage, Pointer, Arc, Background, ValueButton;
        double BaseAngle = 0.7853981633974483;
        double PointerRadiusRatio = 0.5;
        int32_t ValueButtonOffsetX = 0, ValueButtonOffsetY = 0;
        uint8_t HasCenterImage = 0, HasArc = 0, HasBackground = 0, ValueButtonEnabled = 0, PointerEnabled = 0,
                MultiImage = 0, CenterText = 1, UpperCaseName = 1;
        /// Read by the image and arc painters while they paint.
        double ValueRatio = 0, OriginRatio = 0;
        MStdFont::Enum LabelFont = MStdFont::Bold, ValueFont = MStdFont::Normal;
        /// Label ("label" attributes) and value text ("units" attributes).
        ColorizationSettings LabelColorization = TextColorization(), ValueColorization = TextColorization();
        uint8_t ValueAlpha = 255;
        int32_t ValueLightness = 0;

        /// What a descriptor's texts start from: no pull to the main colours, none by colourise.
        static ColorizationSettings TextColorization() { return ColorizationSettings{}; }

        RotatorDescriptor() = default;
        RotatorDescriptor(const RotatorDescriptor&) = delete;
        RotatorDescriptor& operator=(const RotatorDescriptor&) = delete;

        void Clear();
        void Load(MXmlItem& item, MTexturedStyle& style, bool rotator);
        /// The knob square: its side D, its top T and its left, for a control of that size.
        void Layout(MTexturedStyle& style, MVector2DT<int> size, int& d, int& t, int& left, int& iw,
                    int& f) const;
        MRectT<int> GetClientRect(MTexturedStyle& style, MControl& control);
        /// The knob's pictures and, for an MKnob, its label over its value text.
        void Paint(MTexturedStyle& style, MDrawer& drawer, MControl& knob, MControlState::Set state);
        /// The face (or the centred face), the arc and the pointer in the image rectangle.
        void PaintPictures(MDrawer& drawer, MControl& knob, MControlState::Set state, MRectT<int> rect,
                           int cy, int iw, int f, double r);
        /// The label and the value text in the knob's client rectangle.
        void PaintTexts(MTexturedStyle& style, MDrawer& drawer, MKnob& knob, MControlState::Set state);
        /// The smallest client area that holds the label and (with ShowValueText) the value text.
        void GetMinimalClientAreaSize(MKnob& knob, int& width, int& height);
    };

    struct ScrollBarDescriptor
    {
        ControlPainter Image, Locator, ImageDark, Locatordark;
        MVector2DT<int> ArrowSize{16, 16};
        MVector2DT<int> MinimalLocatorSize{16, 16};
        int32_t ScrollBarSize = 12;
        void Clear();
        void Load(MXmlItem& item, MTexturedStyle& style);
    };

    struct TabSetDescriptor
    {
        ControlPainter Image, Item, SelectedItem;
        void Clear();
        void Load(MXmlItem& item, MTexturedStyle& style);
    };

    // --- Caption bar ----------------------------------------------------------------------------

    /// The caption bar of a captioned control, owned by the control's Tags under kTag: a panel
    /// in the caption band holding the room of the caption text, the program's caption buttons
    /// by their order and the standard Help, Collapse, Minimize, Maximize and Close buttons that
    /// apply. Its controls belong to the control tree. Defined in MTexturedStyle_CaptionBar.h.
    struct ControlCaptionInstance : MAttachedObject
    {
        /// Bytes "CCDE" (0x45444343).
        static constexpr int32_t kTag = MMakeTag("CCDE");
        class MCaptionPanel;
        class MCaptionContentDummy;
        class MCaptionButtonControl;
        struct SpecialCaptionButtonTag;
        enum StandardButton
        {
            Close,
            Minimize,
            Maximize,
            Help,
            Collapse,
            StandardCount
        };
        using Handler = void (MControl::*)(MOnNotifyParams&);

        MCaptionPanel* Panel = nullptr;
        std::array<MCaptionButtonControl*, StandardCount> Standard{};
        /// Button controls placed by the running Update.
        int32_t Placed = 0;

        /// Lays the bar out for the control again: hidden without a caption in this style.
        void Update(MTexturedStyle& style, MControl& control);
        /// Shows (creating it on first need) or hides one button control of the bar; 1 when it
        /// created it. click and rightClick (either may be null) run on the captioned control.
        char ManageButton(MCaptionButtonControl*& slot, int show, MTexturedStyle& style,
                          const MStringT<60>& name, const MContent& content, Handler click,
                          Handler rightClick, char gap, MCaptionButton* caption);
    };
    /// The control's caption bar; null when it has none.
    static ControlCaptionInstance* GetCaptionInstance(MControl& control);
    /// A double click on a caption panel: collapses, maximises or shrinks the captioned control.
    static void OnCaptionClick(MOnClickParams& params);

    struct ControlTypeEntry
    {
        MVector2DT<int> Border;
        MVector2DT<int> ContentOffset;
        uint8_t InvertClicked = 0;
        ControlPainter* Painter = nullptr;
    };

    MTexturedStyle();
    ~MTexturedStyle() override;

    // --- Configuration and variants -------------------------------------------------------------

    MStyle& GetStyleForWindow(MControl& window) override;
    void LoadConfiguration(MXmlItem& configuration) override;
    /// As the base style's, after dropping the per-window variants built on the old library.
    void Load(MStream& stream) override;
    /// As the base style's, after dropping the per-window variants built on the old library; the
    /// shared library is the built-in one, so an unnamed style takes its name.
    void SetResourceLibrary(MResourceLibrary& library) override;
    /// The style files' names and the built-in style's, sorted.
    void GetResourceList(MStringList& list) override;
    void SaveConfiguration(MXmlItem& configuration) override;
    bool IsSameConfiguration(MXmlItem& configuration) override;
    MStyle* Duplicate() override { return new MTexturedStyle; }
    void Initialize(MWindowsModule& module) override;
    /// Writes the built-in library as "Charcoal.mstyle" into the global data folder's
    /// "MTexturedStyles" unless a file of that name is there, so that the style folder holds the
    /// style configurations fall back to. Written beside and renamed, so a reader never sees half
    /// a file. Returns the path.
    static MStringT<60> InstallBuiltInLibrary();
    /// The name of the style the program carries inside itself.
    static constexpr const char* BuiltInStyleName = "Charcoal";
    /// The settings window of the style, made by CreateConfiguration; null while none is installed.
    MControl* ShowConfiguration(MControl& parent) override;
    /// Builds the style's settings window under parent; installed by the presets library, which the
    /// window stands on. Null: the style offers no settings window.
    static MControl* (*CreateConfiguration)(MControl& parent, MTexturedStyle& style);

    // --- One control --------------------------------------------------------------------------

    /// Attaches the caption bar when the control has a caption here, and lays it out.
    void InitControl(MControl& control) override;
    /// Removes the caption bar and the button controls of the control's caption buttons.
    void DestroyControl(MControl& control) override;
    MControl* GetCaptionButtonControl(MControl& control, MCaptionButton& button) override;
    /// Sets up the control's inversion and keeps a copy of it, which the item painters put back
    /// after a row, tab or menu-bar item turned it.
    void PreparePainting(MControl& control) override;
    void SetupControlInversion(MControl& control);
    /// The painter whose state painter decides the control's inversion; null when its parent's
    /// does.
    ControlPainter* InversionPainter(MControl& control);
    /// The fill of the first painter up the control's parents whose fill decides the inversion
    /// ("Automatic"; its colour stands for its picture), under the fills the controls between
    /// lay over it (MControl::GetPaintedFill); unknown (alpha 0) when a painter on the way is
    /// fixed in its inversion or none decides.
    MColor GetBackdrop(MControl& control) override;
    bool IsInverted(MControl& control, MControlState::Set state) override;
    MVector2DT<int> GetBorderSize(MControlType::Enum type, char) override;
    void SetupControlClientArea(MControl& control, MRectT<int>& client, MRectT<int>& content) override;
    MVector2DT<int> GetCollapsedControlSize(MControl& control) override;
    /// The base style's, widened so the caption bar holds its text and buttons.
    MVector2DT<int> GetMinimalClientSize(MControl& control) override;
    MVector2DT<int> ClientAreaSizeToSize(MControl& control, MVector2DT<int> clientSize, char flag) override;
    bool PaintBackground(MControl& control, MDrawer& drawer) override;
    int GetCaptionHeight(MControlType::Enum type, MCaptionType::Enum caption, char withoutTop) override;
    CaptionDescriptor* GetCaptionDescriptor(MControlType::Enum type, MCaptionType::Enum caption);
    /// The caption text in its band, inside the descriptor's content borders.
    void PaintCaptionContent(MControl& control, MDrawer& drawer);

    /// The rotator descriptor for a rotator, else the knob descriptor (never a container's).
    void GetKnobMinimalClientAreaSize(MKnob& knob, int& width, int& height) override;
    double GetTrackerRatio(MTracker& tracker, int x) override;
    MRectT<int> GetTrackerButtonArea(MTracker& tracker) override;
    MRectT<int> GetVTrackerButtonArea(MVTracker& tracker) override;
    MRectT<int> GetValueFill(MControl& control, char& inverted) override;
    int GetScrollBarSize(MScrollBar& bar) override;
    int GetScrollBarArrowLength(MScrollBar& bar) override;
    int GetScrollBarMinLocatorLength(MScrollBar& bar) override;
    void PaintScrollBar(MScrollBar& bar, MDrawer& drawer) override;
    MVector2DT<int> GetCheckBoxMarkSize(MCheckBox& box) override;
    void PaintCheckBoxMark(MCheckBox& box, MDrawer& drawer, MRectT<int> column, int state) override;
    void PaintTabSetButton(MControl& control, MDrawer& drawer, MRectT<int> rect, char selected) override;
    /// A splitter bar, in the clicked look only while it is being dragged.
    void PaintSplitter(MControl& control, MDrawer& drawer, MRectT<int> rect, int orientation,
                       char dragging) override;

    // --- Items, tree lines and menu bars (for the list, tree and menu controls) -----------------

    /// A list, tree or menu item's background in the drawer's state (without enabled for a
    /// disabled item): the selected-item painter, then the selector when asked for; a menu uses
    /// the "menu" painters. Leaves the control inverted as the selected-item painter says.
    void PaintControlItem(MControl& control, MDrawer& drawer, MRectT<int> rect, MListItemState::Set item,
                          char showSelector) override;
    /// A list or tree item's check mark centred in rect, in the shape colour dimmed by the
    /// drawer's state.
    void PaintControlCheck(MControl& control, MDrawer& drawer, MRectT<int> rect,
                           MListItemState::Set item) override;
    /// A tree node's mark: open, a ring on a contrast disc; closed, a filled disc with a plus
    /// sign in the contrast colour through (x, y).
    void PaintTreeControlParentCross(MControl& control, MDrawer& drawer, MRectT<int> rect, int x, int y,
                                     char open) override;
    /// One solid tree line from a to b in the line colour.
    void PaintTreeControlLine(MControl& control, MDrawer& drawer, MVector2DT<int> a,
                              MVector2DT<int> b) override;
    /// One menu-bar item; a disabled one (enabled 0) in the disabled look.
    void PaintMenuBarItem(MControl& control, MDrawer& drawer, MRectT<int> rect, char selected,
                          char enabled) override;

    // --- State ---------------------------------------------------------------------------------

    std::array<ControlTypeEntry, 25> TypeTable{};
    ControlWithCaptionPainter WindowPainter, PanelPainter, ControlPainterC, MenuPainter, EditPainter,
        DisplayPainter, EditorPainter;
    ControlPainter ValuePainter, SelectorPainter;
    ControlWithCaptionPainter* EffectiveDisplay = nullptr;
    ControlWithCaptionPainter* EffectiveEditor = nullptr;
    ControlPainter* EffectiveValue = nullptr;
    ControlPainter* EffectiveSelector = nullptr;
    ButtonDescriptor Button, CaptionButton;
    CheckBoxDescriptor CheckBox, RadioButton;
    TrackerDescriptor Tracker, VTracker, ProgressBar;
    RotatorDescriptor Rotator, Knob;
    /// Rotator in control, display, editor; knob in control, display, editor.
    std::array<RotatorDescriptor*, 6> VariantPointers{};
    std::array<RotatorDescriptor, 6> Variants;
    ScrollBarDescriptor HScrollBar, VScrollBar;
    TabSetDescriptor TabSet, MenuBar;
    ControlPainter ListSelector, ListSelectedItem, MenuSelector, MenuSelectedItem;
    int32_t TreeParentCrossOffset = 3;
    uint8_t TreeInvertLineColor = 0;
    ControlPainter SplitterV, SplitterH;
    MStringT<60> StyleName;
    double DPIFactor = 1.0;
    std::unique_ptr<MXmlItem> Configuration;
    std::vector<std::unique_ptr<MTexturedStyle>> WindowVariants;

    /// The knob or rotator descriptor that serves the control by its enclosing container.
    RotatorDescriptor& DescriptorFor(MControl& control);
    /// The progress bar's descriptor for a progress bar, the vertical tracker's for a vertical
    /// tracker, else the tracker's.
    TrackerDescriptor& DescriptorOfValue(MControl& control);

private:
    void LoadLibraryFile(const MStringT<60>& path);
    /// Loads the built-in library of the program's embedded resources; false when it has none.
    bool LoadEmbeddedLibrary();
    void BuildTypeTable();
    /// Deletes the per-window variants; over a shared library they only borrow it.
    void DropWindowVariants();
    /// The check box's mark, or its own image for its value, in the column its border holds.
    void PaintCheckColumn(MCheckBox& box, MDrawer& drawer, CheckBoxDescriptor& d, MControlState::Set state);
    /// Paints a tab, menu-bar item or similar in state and sets the control's inversion by it.
    void PaintItemPainter(MControl& control, MDrawer& drawer, MRectT<int> rect, ControlPainter& painter,
                          MControlState::Set state);
    /// Tree lines and marks: the shape colour, or its contrast grey with "invertlinecolor".
    MColor TreeLineColor(MControl& control);
};
