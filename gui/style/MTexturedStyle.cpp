/*
 * Loads a style library, turns its XML definition into painters and a table of borders per control
 * type, and uses them to measure and draw captions. The library comes from a configuration, a
 * stream or a borrowed MResourceLibrary; Initialize has to follow, since it fills the painters and
 * the pointers between them. Windows at another DPI factor get a style object of their own from
 * WindowVariants. These variants may borrow this style's library, so they are dropped before the
 * library changes. Caption painting changes the control's font, flags and the drawer's clip for a
 * moment and puts them back.
 */
#include "gui/style/MTexturedStyle.h"
#include "gui/style/MTexturedStyle_CaptionBar.h"

#include "graphics/MDrawer.h"
#include "graphics/MRenderingDrawer.h"
#include "gui/core/MControl.h"
#include "gui/core/MWindowSystem.h"
#include "gui/core/MWindows.h"
#include "gui/core/detail/XmlValues.h"
#include "io/MFile.h"
#include "io/MFileFilter.h"
#include "io/MFileStream.h"
#include "io/MModule.h"
#include "io/MPathFormat.h"
#include "kernel/MException.h"
#include "kernel/MStringList.h"
#include "xml/MResourceLibrary.h"
#include "xml/MResources.h"
#include "xml/MXmlStore.h"

#include <algorithm>
#include <cmath>
#include <vector>

const char* const MTexturedStyle::ID = "MTexturedStyle";

namespace {

using TS = MTexturedStyle;

using MGuiDetail::Key;

} // namespace

MTexturedStyle::MTexturedStyle()
    : Configuration(std::make_unique<MXmlItem>(MStringT<60>("StyleConfiguration")))
{}

MTexturedStyle::~MTexturedStyle()
{
    // Done while this object is still whole, because variants may be borrowing its library.
    DropWindowVariants();
}

// GetStyleForWindow hands out references into this list, so such a reference must not be kept
// across a call that loads, replaces or re-initialises the style.
void MTexturedStyle::DropWindowVariants()
{
    // LibraryShared must still describe the library the variants were built from, so
    // LoadConfiguration clears it only after calling here.
    if (LibraryShared != 0)
        for (auto& variant : WindowVariants)
            variant->ReleaseResources();
    WindowVariants.clear();
}

void MTexturedStyle::Load(MStream& stream)
{
    // The variants would keep reading the library about to be deleted until their next Initialize.
    DropWindowVariants();
    MBaseStyle::Load(stream);
}

void MTexturedStyle::SetResourceLibrary(MResourceLibrary& library)
{
    // The variants hold on to the previous library, so they go before the base class takes the new
    // one.
    DropWindowVariants();
    MBaseStyle::SetResourceLibrary(library);
    // A style given a library directly has read no name; without this one, SaveConfiguration would
    // write an empty "Style". A name set earlier is kept.
    if (StyleName.IsEmpty())
        StyleName = BuiltInStyleName;
}

void MTexturedStyle::GetResourceList(MStringList& list)
{
    MStringList files;
    MBaseStyle::GetResourceList(files);
    // The built-in style loads without a file of its name: it is listed all the same.
    std::vector<MStringT<60>> names{MStringT<60>(BuiltInStyleName)};
    // A file that bears the built-in name is skipped, so the name appears once. With files B, X
    // and A, where X is the built-in name, the names are X, B, A and after sorting A, B, X.
    for (int i = 0; i < files.GetCount(); ++i)
        if (MStringT<60>::CompareStrings(files[i], 0, names[0], 0, INT32_MAX) != 0)
            names.push_back(files[i]);
    std::stable_sort(names.begin(), names.end(), [](const MStringT<60>& a, const MStringT<60>& b) {
        return MStringT<60>::CompareStrings(a, 0, b, 0, INT32_MAX) < 0;
    });
    for (const MStringT<60>& name : names)
        list.Add(name);
}

// --- Configuration ---------------------------------------------------------------------------------------

void MTexturedStyle::LoadLibraryFile(const MStringT<60>& path)
{
    // Goes through Load, so variants are dropped here as well; failures pass to the caller, and
    // LoadConfiguration relies on MException to move to its next choice.
    MFileStream file(path, MSet<unsigned char>(MFileMode::Read));
    Load(file);
}

// With its own library the style tries, in order, the file named by "Style", the file of the
// built-in name, the embedded library if the built-in style was asked for by name, and the first
// style file found in the folder. With nothing left it throws. StyleName ends up naming the style
// in use, not necessarily the one asked for.
void MTexturedStyle::LoadConfiguration(MXmlItem& configuration)
{
    if (LibraryShared != 0) {
        // The library given at start-up is the built-in style's: it stays while the configuration
        // asks for that style (or for a file that is not there), and takes the keys like a file
        // does; another style's file replaces it.
        const MVariant* named = MGuiDetail::FindValue(configuration, "Style");
        const MStringT<60> name = named != nullptr ? named->GetString() : MStringT<60>();
        const bool builtIn =
            name.IsEmpty() || MStringT<60>::CompareStrings(name, 0, BuiltInStyleName, 0, INT32_MAX) == 0 ||
            !MFile::Exists(
                MPathFormat<0>::AppendExtension(MPathFormat<0>::AppendPath(GetResourcePath(), name),
                                                MResourceLibrary::StyleFileExt),
                1);
        // Variants borrow the library and were built from the old keys.
        DropWindowVariants();
        if (builtIn) {
            *Configuration = configuration;
            // Set even when the configuration named a file that does not exist, so that a later
            // SaveConfiguration writes the style really in use.
            StyleName = BuiltInStyleName;
            MBaseStyle::LoadConfiguration(configuration);
            return;
        }
        LibraryShared = 0;
    }
    DropResources();
    Configuration->Clear();
    *Configuration = configuration;
    const MStringT<60> folder = GetResourcePath();
    const MVariant* named = MGuiDetail::FindValue(configuration, "Style");
    StyleName = named != nullptr ? named->GetString() : MStringT<60>();
    const auto fileOf = [&folder](const MStringT<60>& name) {
        return MPathFormat<0>::AppendExtension(MPathFormat<0>::AppendPath(folder, name),
                                               MResourceLibrary::StyleFileExt);
    };
    if (!StyleName.IsEmpty()) {
        // A broken file does not end the loading: an MException moves on quietly, anything else is
        // reported first, and both continue with the fallbacks below.
        try {
            const MStringT<60> file = fileOf(StyleName);
            if (MFile::Exists(file, 1)) {
                LoadLibraryFile(file);
                MBaseStyle::LoadConfiguration(configuration);
                return;
            }
        } catch (const MException&) {
        } catch (...) {
            MReportUnexpectedException("Load style");
        }
    }
    // Has to be worked out before the next line overwrites StyleName; afterwards a missing or
    // unknown name would look like a request for the built-in style.
    const bool builtInAsked = MStringT<60>::CompareStrings(StyleName, 0, BuiltInStyleName, 0, INT32_MAX) == 0;
    StyleName = BuiltInStyleName;
    try {
        LoadLibraryFile(fileOf(StyleName));
    } catch (const MException&) {
        // The built-in style asked for by name needs no file: the program carries it.
        if (builtInAsked && LoadEmbeddedLibrary()) {
            MBaseStyle::LoadConfiguration(configuration);
            return;
        }
        MStringList found;
        // The second extension is searched only if the first finds nothing: a folder with a.mrf
        // and b.mstyle yields b.mstyle.
        for (const char* extension : {"mstyle", "mrf"}) {
            MFileFilter filter;
            filter.Add(MStringT<60>(), MStringT<60>(extension));
            MFile::GetFileList(0, 1, folder, folder, 0, found, &filter, nullptr);
            if (found.GetCount() > 0)
                break;
        }
        if (found.GetCount() == 0)
            throw MException(MStringT<60>(), "No styles are available. Please reinstall the software.", 0);
        // Takes the name from the file found, so saving the configuration stores this choice.
        StyleName = MPathFormat<0>::ExtractFileNameNoExt(found[0]);
        // The last choice is not guarded: if this file fails too, its exception leaves
        // LoadConfiguration.
        LoadLibraryFile(MPathFormat<0>::AppendPath(folder, MPathFormat<0>::ExtractFileName(found[0])));
    }
    MBaseStyle::LoadConfiguration(configuration);
}

// Reads the "mstyle" item of the process's resources, the one the block from MBuiltInStyle::Embed
// carries. An MException becomes false so that the caller can go on to search the folder; other
// exceptions pass through.
bool MTexturedStyle::LoadEmbeddedLibrary()
{
    try {
        Load(MGetResources().Get("mstyle").GetStream());
        return true;
    } catch (const MException&) {
        return false;
    }
}

MControl* (*MTexturedStyle::CreateConfiguration)(MControl&, MTexturedStyle&) = nullptr;

// The configuration view comes from a replaceable factory function. The result is null while none
// is set, so callers have to expect that.
MControl* MTexturedStyle::ShowConfiguration(MControl& parent)
{
    return CreateConfiguration != nullptr ? CreateConfiguration(parent, *this) : nullptr;
}

void MTexturedStyle::SaveConfiguration(MXmlItem& configuration)
{
    MBaseStyle::SaveConfiguration(configuration);
    // Writes the name of the loaded style, which after a fallback differs from the one the
    // configuration asked for.
    configuration.SetAttribute(Key("Style"), MXmlStore::ToVariant(StyleName));
}

bool MTexturedStyle::IsSameConfiguration(MXmlItem& configuration)
{
    const MVariant* named = MGuiDetail::FindValue(configuration, "Style");
    // A configuration without "Style" counts as an empty name, so it differs from a style that has
    // a name, even if loading it would end at the same library.
    const MStringT<60> name = named != nullptr ? named->GetString() : MStringT<60>();
    if (MStringT<60>::CompareStrings(name, 0, StyleName, 0, INT32_MAX) != 0)
        return false;
    return MBaseStyle::IsSameConfiguration(configuration);
}

// Returns this style when the window's factor matches, else a stored variant, else a new one built
// from the same library or configuration. The caller does not own the result. If a variant cannot
// be built, this style serves the window at its own scale.
MStyle& MTexturedStyle::GetStyleForWindow(MControl& window)
{
    MWindowSystem* system = MControl::GetWindowSystem();
    const double factor = system != nullptr ? system->GetDPIFactor(window) : DPIFactor;
    // The factors are computed doubles, so they are compared with a tolerance; an exact test could
    // build a second variant for the same scale.
    if (std::fabs(factor - DPIFactor) < 1e-10)
        return *this;
    for (auto& variant : WindowVariants)
        if (std::fabs(factor - variant->DPIFactor) < 1e-10)
            return *variant;
    // Building a variant needs the module to initialise it with.
    if (Module == nullptr)
        return *this;
    // A borrowed library carries the "Resize" key in its own definition, otherwise it is in the
    // configuration. The key is changed here only while the variant is built from it.
    MXmlItem& source = LibraryShared != 0 ? GetResources().GetDefinition() : *Configuration;
    const MVariant* resize = MGuiDetail::FindValue(source, "Resize");
    const double remembered = resize != nullptr ? resize->GetDouble() : 1.0;
    const bool hadResize = resize != nullptr;
    // Must run on success and on failure, or this style would keep the window's scale. A key that
    // was absent is deleted again rather than left as 1.0.
    const auto restore = [&]() {
        if (hadResize)
            source.SetAttribute(Key("Resize"), MXmlStore::ToVariant(remembered));
        else
            source.DeleteAttribute(Key("Resize"));
    };
    // The variant's Initialize starts from the main DPI factor unless WindowDPIFactor is set, so
    // "Resize" carries the ratio between the two. With a window at 1.5, a main factor of 1.25 and
    // a remembered value of 1.0 it becomes 1.2; a remembered 2.0 gives 2.4.
    source.SetAttribute(Key("Resize"),
                        MXmlStore::ToVariant(factor * remembered / MWindows::GetMainDPIFactor()));
    auto variant = std::make_unique<MTexturedStyle>();
    try {
        variant->Module = Module;
        variant->LibraryShared = LibraryShared;
        if (LibraryShared != 0)
            variant->SetResourceLibrary(GetResources());
        else
            variant->LoadConfiguration(*Configuration);
        variant->Initialize(*Module);
        // Comes after Initialize, which writes DPIFactor itself. The loop above finds variants by
        // this value, so without it the next call for the same window could build another one.
        variant->DPIFactor = factor;
    } catch (const MException&) {
        // A borrowing variant calls ReleaseResources before it is destroyed, as in
        // DropWindowVariants. It was not stored, so the next call for this window tries again.
        if (LibraryShared != 0)
            variant->ReleaseResources();
        restore();
        return *this;
    }
    WindowVariants.push_back(std::move(variant));
    restore();
    return *WindowVariants.back();
}

// Copies the embedded library to a file in the global data path and returns its path. A file
// already there is returned as it is, without comparing its contents.
MStringT<60> MTexturedStyle::InstallBuiltInLibrary()
{
    const MStringT<60> folder = MModule::GetDataPath_Global("MTexturedStyles");
    const MStringT<60> file = MPathFormat<0>::AppendExtension(MPathFormat<0>::AppendPath(folder, "Charcoal"),
                                                              MResourceLibrary::StyleFileExt);
    if (MFile::Exists(file, 1))
        return file;
    MResourceLibrary::Item& item = MGetResources().Get("mstyle");
    // The data goes to a file of another name first. If copying stops halfway, nothing incomplete
    // stands under the final name, which the check above would accept as installed.
    const MStringT<60> partial = MPathFormat<0>::AppendExtension(file, "partial");
    {
        MFileStream out(partial, MSet<unsigned char>(MFileMode::Write).With(MFileMode::Create));
        MStream& in = item.GetStream();
        char buffer[65536];
        for (long long got; (got = in.Read(buffer, sizeof(buffer))) > 0;)
            out.Write(buffer, got);
    }
    // The stream's scope has ended, so the file is closed before it is renamed.
    MFile::Rename(partial, file);
    return file;
}

// --- Initialisation ----------------------------------------------------------------------------------------

namespace {

void LoadRotator(TS::RotatorDescriptor& d, MXmlItem& item, TS& style, bool rotator)
{
    d.Clear();
    d.Load(item, style, rotator);
}

} // namespace

// Can be run again for a new library or scale: painters are emptied before loading, and pointers
// to them are set afresh. BuildTypeTable comes last because it copies borders out of the loaded
// painters.
void MTexturedStyle::Initialize(MWindowsModule& module)
{
    // A positive WindowDPIFactor fixes the scale of this object. Otherwise it follows the main
    // factor, and the variants go because their "Resize" was computed as a ratio to the old one.
    if (WindowDPIFactor > 0) {
        DPIFactor = WindowDPIFactor;
    } else {
        DropWindowVariants();
        DPIFactor = MWindows::GetMainDPIFactor();
    }
    MBaseStyle::Initialize(module);
    MXmlItem& root = GetResources().GetDefinition();

    for (auto [painter, name] :
         {std::pair{&WindowPainter, "window"}, {&PanelPainter, "panel"}, {&ControlPainterC, "control"}}) {
        painter->Clear();
        painter->Load(root.GetSubItem(name), *this);
    }
    DisplayPainter.Clear();
    // Without a "display" element, displays are drawn by the control painter. The pointer refers
    // to a member of this same object, as do the other Effective pointers.
    EffectiveDisplay = &ControlPainterC;
    if (root.HasSubItem("display")) {
        DisplayPainter.Load(root.GetSubItem("display"), *this);
        EffectiveDisplay = &DisplayPainter;
    }
    EditorPainter.Clear();
    EffectiveEditor = &ControlPainterC;
    if (root.HasSubItem("editor")) {
        EditorPainter.Load(root.GetSubItem("editor"), *this);
        EffectiveEditor = &EditorPainter;
    }
    EditPainter.Clear();
    EditPainter.Load(root.GetSubItem("edit"), *this);
    // Without their own elements, value controls and selectors take the edit's body painter.
    for (auto [painter, effective, name] : {std::tuple{&ValuePainter, &EffectiveValue, "value"},
                                            {&SelectorPainter, &EffectiveSelector, "selector"}}) {
        painter->Empty();
        *effective = &EditPainter.Body;
        if (root.HasSubItem(name)) {
            painter->Load(root.GetSubItem(name), *this, 0);
            *effective = painter;
        }
    }
    MenuPainter.Clear();
    MenuPainter.Load(root.GetSubItem("menu"), *this);
    Button.Image.Empty();
    Button.Load(root.GetSubItem("button"), *this);
    CaptionButton.Image.Empty();
    CaptionButton.Load(root.GetSubItem("captionbutton"), *this);
    RadioButton.Clear();
    RadioButton.Load(root.GetSubItem("radiobutton"), *this);
    CheckBox.Clear();
    CheckBox.Load(root.GetSubItem("checkbox"), *this);
    Tracker.Clear();
    Tracker.Load(root.GetSubItem("tracker"), *this);
    VTracker.Clear();
    // Set between Clear and Load, so that both ways of loading below find the tracker marked as
    // vertical.
    VTracker.Vertical = 1;
    bool ownVertical = false;
    if (root.HasSubItem("vtracker")) {
        MXmlItem& v = root.GetSubItem("vtracker");
        MXmlItem::Iterator children;
        children.Reset(v, 1);
        // A "vtracker" element counts only if it has an attribute or at least one child; stepping
        // the iterator once tells whether there is a child. An empty element is treated like a
        // missing one.
        ownVertical = v.GetAttributes().GetCount() > 0 || ++children;
    }
    if (ownVertical) {
        VTracker.Load(root.GetSubItem("vtracker"), *this);
    } else {
        // The horizontal tracker's element is loaded a second time into VTracker and its three
        // painters are turned, so Tracker itself stays as it was.
        VTracker.Load(root.GetSubItem("tracker"), *this);
        VTracker.Image.Rotate();
        VTracker.Selector.Rotate();
        VTracker.Pointer.Rotate();
    }
    ProgressBar.Clear();
    ProgressBar.Load(root.GetSubItem("progressbar"), *this);

    LoadRotator(Knob, root.GetSubItem("knob"), *this, false);
    LoadRotator(Rotator, root.GetSubItem("rotator"), *this, true);
    // The order matters: indices 0 to 2 are rotators and 3 to 5 knobs, each in control, display,
    // editor order. Index 4, for instance, is a knob in a display.
    const char* const variantNames[6] = {"rotatorincontrol", "rotatorindisplay", "rotatorineditor",
                                         "knobincontrol",    "knobindisplay",    "knobineditor"};
    for (int i = 0; i < 6; ++i) {
        const bool rotator = i < 3;
        // Each entry starts at the general rotator or knob, so users of VariantPointers always
        // find a descriptor even when the library has no special one.
        VariantPointers[i] = rotator ? &Rotator : &Knob;
        // The element alone is not enough: "enabled" must be nonzero, and a missing attribute
        // counts as zero.
        if (root.HasSubItem(variantNames[i]) &&
            MGuiDetail::IntOf(root.GetSubItem(variantNames[i]), "enabled", 0) != 0) {
            LoadRotator(Variants[i], root.GetSubItem(variantNames[i]), *this, rotator);
            VariantPointers[i] = &Variants[i];
        }
    }
    HScrollBar.Clear();
    HScrollBar.Load(root.GetSubItem("hscrollbar"), *this);
    VScrollBar.Clear();
    VScrollBar.Load(root.GetSubItem("vscrollbar"), *this);
    TabSet.Clear();
    TabSet.Load(root.GetSubItem("tabset"), *this);
    MenuBar.Clear();
    MenuBar.Load(root.GetSubItem("menubar"), *this);
    // The check marks of list items are the base style's ("controlcheckbox").
    MXmlItem& list = root.GetSubItem("listcontrol");
    ListSelector.Load(list.GetSubItem("selector"), *this, 0);
    ListSelectedItem.Load(list.GetSubItem("selecteditem"), *this, 0);
    MXmlItem& menu = root.GetSubItem("menu");
    MenuSelector.Load(menu.GetSubItem("selector"), *this, 0);
    MenuSelectedItem.Load(menu.GetSubItem("selecteditem"), *this, 0);
    MXmlItem& tree = root.GetSubItem("treecontrol");
    TreeInvertLineColor = static_cast<uint8_t>(MGuiDetail::IntOf(tree, "invertlinecolor", 0));
    TreeParentCrossOffset = MGuiDetail::IntOf(tree, "parentcrossoffset", 3);
    MXmlItem& splitter = root.GetSubItem("splitter");
    SplitterV.Load(splitter.GetSubItem("vimage"), *this, 0);
    SplitterH.Load(splitter.GetSubItem("himage"), *this, 0);
    // Needs the Effective pointers and loaded painters from above; a painter loaded later would
    // leave old borders in the table.
    BuildTypeTable();
}

// Fills one entry per control type: the metrics are copied from a source painter, while the
// painter itself is kept as a pointer. The two may differ, as with TabSet, which takes its borders
// from Image but points at SelectedItem.
void MTexturedStyle::BuildTypeTable()
{
    using CT = MControlType::Enum;
    TypeTable.fill(ControlTypeEntry{});
    const auto set = [this](CT type, ControlPainter& source, ControlPainter* painter, bool standardBorder) {
        ControlTypeEntry& e = TypeTable[type];
        e.Border = {source.BorderX, source.BorderY};
        e.ContentOffset = {source.ContentOffsetX, source.ContentOffsetY};
        e.InvertClicked = source.InvertClicked;
        e.Painter = painter;
        // Windows and menus are left out, so their default layout borders are not touched here.
        if (type != MControlType::Window && type != MControlType::Menu)
            DefaultLayoutBorders[type] = {source.DefLayoutBorderX, source.DefLayoutBorderY};
        if (standardBorder) {
            const Painter& normal = source.NormalPainter();
            // Borders of plain images grow with the scale, measured on a standard length of 8. If
            // 8 converts to 12, a border of 5 becomes 5 + 12 - 8 = 9. Oversampled images are
            // excluded, and below 9 in both directions nothing changes.
            if (normal.Images.empty() || normal.Images.front()->Defaults.Oversampling <= 1) {
                const int sx = ConvertStandardX(8), sy = ConvertStandardY(8);
                if (sx >= 9 || sy >= 9)
                    e.Border = {e.Border.x + sx - 8, e.Border.y + sy - 8};
            }
        }
    };
    // Selects only the painter; the borders still come from Image, which is passed to set
    // separately.
    const auto withValueButton = [](auto& d) -> ControlPainter* {
        return d.ValueButtonEnabled != 0 ? &d.ValueButton : &d.Image;
    };
    set(MControlType::Window, WindowPainter.Body, &WindowPainter.Body, true);
    set(MControlType::Panel, PanelPainter.Body, &PanelPainter.Body, true);
    set(MControlType::Control, ControlPainterC.Body, &ControlPainterC.Body, true);
    set(MControlType::Display, EffectiveDisplay->Body, &EffectiveDisplay->Body, true);
    set(MControlType::Editor, EffectiveEditor->Body, &EffectiveEditor->Body, true);
    set(MControlType::Button, Button.Image, &Button.Image, false);
    set(MControlType::CaptionButton, CaptionButton.Image, &CaptionButton.Image, false);
    set(MControlType::CheckBox, CheckBox.Image, &CheckBox.Image, false);
    set(MControlType::Tracker, Tracker.Image, withValueButton(Tracker), false);
    set(MControlType::VTracker, VTracker.Image, withValueButton(VTracker), false);
    set(MControlType::Rotator, Rotator.Image, withValueButton(Rotator), false);
    set(MControlType::Knob, Knob.Image, withValueButton(Knob), false);
    set(MControlType::HScrollBar, HScrollBar.Image, &HScrollBar.Image, false);
    set(MControlType::VScrollBar, VScrollBar.Image, &VScrollBar.Image, false);
    set(MControlType::Edit, EditPainter.Body, &EditPainter.Body, false);
    set(MControlType::Switcher, *EffectiveValue, EffectiveValue, false);
    set(MControlType::Value, *EffectiveValue, EffectiveValue, false);
    set(MControlType::Selector, *EffectiveSelector, EffectiveSelector, false);
    set(MControlType::ProgressBar, ProgressBar.Image, withValueButton(ProgressBar), false);
    set(MControlType::TabSet, TabSet.Image, &TabSet.SelectedItem, false);
    set(MControlType::Menu, MenuPainter.Body, &MenuPainter.Body, true);
    set(MControlType::MenuBar, MenuBar.Image, &MenuBar.SelectedItem, false);
    // The check column: half of the mark's width and the space after it.
    const int g = (CheckBox.On.NormalPainter().Width() + CheckBox.ContentSpace + 1) / 2;
    TypeTable[MControlType::CheckBox].Border.x += g;
    TypeTable[MControlType::CheckBox].ContentOffset.x += g;
}

// --- Captions ---------------------------------------------------------------------------------------------

void TS::CaptionDescriptor::Load(MXmlItem& item, MTexturedStyle& style, int o)
{
    // The last parameter, o, is the oversampling of the body's image. From 2 on, all sizes below
    // are given in oversampled pixels; at 1 the image's edges keep their size and only the rest is
    // scaled.
    ControlPainter::Load(item, style, o >= 2 ? 1 : 0);
    TextBW = static_cast<uint8_t>(MGuiDetail::IntOf(item, "captiontextcolorbw", 1));
    Font = MStdFont::Normal;
    // A font name that does not parse to 0 to 7 falls back to Normal, which keeps Font within the
    // range that caption painting expects.
    if (const MVariant* v = MGuiDetail::FindValue(item, "captionfont")) {
        const int f = MStdFont::ParseString(v->GetString());
        Font = f >= 0 && f < 8 ? static_cast<MStdFont::Enum>(f) : MStdFont::Normal;
    }
    CaptionHeight = MGuiDetail::IntOf(item, "captionheight", 0);
    TopBorder = MGuiDetail::IntOf(item, "topborder", 0);
    CaptionImageHeight = MGuiDetail::IntOf(item, "captionimageheight", CaptionHeight);
    // Keeps the height as read, since the scaling below changes CaptionImageHeight before the
    // surplus of the caption over its image is worked out.
    const int readImageHeight = CaptionImageHeight;
    ContentTopBorder = MGuiDetail::IntOf(item, "contenttopborder", 0);
    ContentBottomBorder = MGuiDetail::IntOf(item, "contentbottomborder", 0);
    ContentLeftBorder = MGuiDetail::IntOf(item, "contentleftborder", 0);
    ContentRightBorder = MGuiDetail::IntOf(item, "contentrightborder", 0);
    if (o >= 2) {
        // Scaled first and divided afterwards, which loses less to integer rounding. A height of
        // 48 that converts to 72 becomes 36 at an oversampling of 2.
        CaptionHeight = style.ConvertStandardY(CaptionHeight) / o;
        TopBorder = style.ConvertStandardY(TopBorder) / o;
        CaptionImageHeight = style.ConvertStandardY(CaptionImageHeight) / o;
        ContentTopBorder = style.ConvertStandardY(ContentTopBorder) / o;
        ContentBottomBorder = style.ConvertStandardY(ContentBottomBorder) / o;
        ContentLeftBorder = style.ConvertStandardX(ContentLeftBorder) / o;
        ContentRightBorder = style.ConvertStandardX(ContentRightBorder) / o;
    } else {
        const PainterLoadingDefaults& n = NormalPainter().Defaults.Painter;
        // The image's own edge, offset plus border, is not stretched; only the room beyond it is.
        // With offset 1, border 4 and a left border of 15, the 10 beyond the edge become 15 at a
        // scale of 1.5, giving 20. A border smaller than the edge stays as read.
        if (MGuiDetail::IntOf(item, "resizeleftborder", 1) != 0) {
            const int h = n.RectOffsetX + n.RectBorderX;
            if (ContentLeftBorder - h >= 0)
                ContentLeftBorder = h + style.ConvertStandardX(ContentLeftBorder - h);
        }
        if (MGuiDetail::IntOf(item, "resizerightborder", 1) != 0) {
            // On the right the offset is subtracted instead of added, the mirror image of the left
            // side.
            const int h = n.RectBorderX - n.RectOffsetX;
            if (ContentRightBorder - h >= 0)
                ContentRightBorder = h + style.ConvertStandardX(ContentRightBorder - h);
        }
        // Uses the top and bottom borders as read, so it must stay ahead of the code that resizes
        // them. An image 30 high with borders 3 and 3 becomes 6 + 48 = 54 at a scale of 2.
        const int t = ContentTopBorder + ContentBottomBorder;
        if (CaptionImageHeight - t >= 0)
            CaptionImageHeight = t + style.ConvertStandardY(CaptionImageHeight - t);
        // Only the part of the caption beyond its image is added: a caption of 34 over an image of
        // 30 adds 8 at a scale of 2. A caption lower than its image counts as having no surplus.
        CaptionHeight =
            CaptionImageHeight + style.ConvertStandardY(std::max(0, CaptionHeight - readImageHeight));
        // Unlike the left and right borders, the top and bottom ones are scaled only if the
        // library asks for it.
        if (MGuiDetail::IntOf(item, "resizetopborder", 0) != 0) {
            const int h = n.RectBorderY + n.RectOffsetY;
            if (ContentTopBorder - h >= 0)
                ContentTopBorder = h + style.ConvertStandardY(ContentTopBorder - h);
        }
        if (MGuiDetail::IntOf(item, "resizebottomborder", 0) != 0)
            ContentBottomBorder = style.ConvertStandardY(ContentBottomBorder);
        TopBorder = style.ConvertStandardY(TopBorder);
    }
    TextOffset = MGuiDetail::IntOf(item, "captiontextoffset", 0);
    BackgroundUnderCaption = static_cast<uint8_t>(MGuiDetail::IntOf(item, "backgroundundercaption", 0));
    PaintHighCaption = static_cast<uint8_t>(MGuiDetail::IntOf(item, "painthighcaption", 1));
    CenterText = static_cast<uint8_t>(MGuiDetail::IntOf(item, "centertext", 1));
}

void TS::ControlWithCaptionPainter::Clear()
{
    // Only the image lists are emptied; the caption sizes are overwritten by the next Load.
    Body.NormalPainter().Images.clear();
    for (CaptionDescriptor& c : Captions)
        c.NormalPainter().Images.clear();
}

void TS::ControlWithCaptionPainter::Load(MXmlItem& item, MTexturedStyle& style)
{
    // The body comes first because its oversampling decides how the caption sizes are read. A body
    // without images counts as 1.
    Body.Load(item.GetSubItem("image"), style, 0);
    const Painter& normal = Body.NormalPainter();
    const int o = normal.Images.empty() ? 1 : normal.Images.front()->Defaults.Oversampling;
    const char* const names[3] = {"smallcaption", "normalcaption", "largecaption"};
    for (int i = 0; i < 3; ++i)
        Captions[i].Load(item.GetSubItem(names[i]), style, o);
}

void TS::ControlWithCaptionPainter::Paint(MControl& control, MDrawer& drawer, MTexturedStyle& style,
                                          MRectT<int> rect, MControlState::Set state)
{
    const int caption = control.CaptionType;
    // Without a caption the body fills the whole rectangle and no caption text is painted. The
    // valid types follow one another from Small, so subtracting one gives the index into Captions.
    if (caption < MCaptionType::Small || caption > MCaptionType::Large) {
        Body.Paint(control, drawer, rect, state, 1);
        return;
    }
    CaptionDescriptor& d = Captions[caption - 1];
    const int h = d.CaptionImageHeight;
    // With this flag the caption and the body are painted one below the other and do not overlap;
    // a collapsed control shows the caption alone. Without it the body covers everything and the
    // caption is painted over its top.
    if (d.BackgroundUnderCaption != 0) {
        d.Paint(control, drawer, {rect.left, rect.top, rect.right, h - 1}, state, 1);
        if (!control.IsCollapsed())
            Body.Paint(control, drawer, {rect.left, h, rect.right, rect.bottom}, state, 1);
    } else {
        Body.Paint(control, drawer, rect, state, 1);
        const MRectT<int> clip = drawer.GetClipRect();
        const MRectT<int> band = clip.Intersect({rect.left, rect.top, rect.right, h - 1});
        if (!band.IsEmpty()) {
            // The caption may be painted into a rectangle 257 pixels high, far beyond its band, so
            // the clip cuts it to the band's rows. The old clip returns before the text is
            // painted.
            drawer.SetClipRect(band);
            d.Paint(control, drawer,
                    {rect.left, rect.top, rect.right, d.PaintHighCaption != 0 ? rect.top + 256 : h - 1},
                    state, 1);
            drawer.SetClipRect(clip);
        }
    }
    style.PaintCaptionContent(control, drawer);
}

// Display and editor go through the Effective pointers and so may yield the control's captions.
// Null means that the type or the caption type has none; callers have to check.
TS::CaptionDescriptor* MTexturedStyle::GetCaptionDescriptor(MControlType::Enum type,
                                                            MCaptionType::Enum caption)
{
    if (caption < MCaptionType::Small || caption > MCaptionType::Large)
        return nullptr;
    ControlWithCaptionPainter* p = nullptr;
    switch (type) {
    case MControlType::Window:
        p = &WindowPainter;
        break;
    case MControlType::Panel:
        p = &PanelPainter;
        break;
    case MControlType::Control:
        p = &ControlPainterC;
        break;
    case MControlType::Display:
        p = EffectiveDisplay;
        break;
    case MControlType::Editor:
        p = EffectiveEditor;
        break;
    case MControlType::Edit:
        p = &EditPainter;
        break;
    case MControlType::Menu:
        p = &MenuPainter;
        break;
    default:
        return nullptr;
    }
    return p != nullptr ? &p->Captions[caption - 1] : nullptr;
}

int MTexturedStyle::GetCaptionHeight(MControlType::Enum type, MCaptionType::Enum caption, char withoutTop)
{
    const CaptionDescriptor* d = GetCaptionDescriptor(type, caption);
    if (d == nullptr)
        return 0;
    // A nonzero withoutTop leaves out TopBorder: a caption of 24 with a top border of 4 gives 24,
    // otherwise 28.
    return withoutTop != 0 ? d->CaptionHeight : d->CaptionHeight + d->TopBorder;
}

void MTexturedStyle::PaintCaptionContent(MControl& control, MDrawer& drawer)
{
    CaptionDescriptor* d = GetCaptionDescriptor(static_cast<MControlType::Enum>(control.ControlType),
                                                static_cast<MCaptionType::Enum>(control.CaptionType));
    if (d == nullptr || (control.CaptionContent == nullptr && control.GetCaptionText().IsEmpty()))
        return;
    // The text goes into the bar's room for it; without a bar, into the band inside its borders.
    const ControlCaptionInstance* bar = GetCaptionInstance(control);
    MControl* panel = bar != nullptr ? bar->Panel : nullptr;
    MRectT<int> rect;
    // The place is taken from the bar's Dummy control and turned into the control's own
    // coordinates. A Dummy at x 110 and 50 wide, in a control at 100, gives 10 to 59, as right and
    // bottom are inclusive.
    if (panel != nullptr && panel->HasFlag(MControlFlags::Visible)) {
        const MControl& dummy = *bar->Panel->Dummy;
        const MVector2DT<int> at{dummy.AbsolutePosition.x - control.AbsolutePosition.x,
                                 dummy.AbsolutePosition.y - control.AbsolutePosition.y + d->TextOffset};
        rect = {at.x, at.y, at.x + dummy.Size.x - 1, at.y + dummy.Size.y - 1};
    } else {
        // Without a visible bar the control itself supplies the inversion. When it is collapsed,
        // the larger of its two widths is used.
        panel = &control;
        const int width = std::max(control.Size.x, control.IsCollapsed() ? control.CollapsedSize.x : 0);
        rect = {d->ContentLeftBorder, d->ContentTopBorder + d->TextOffset, width - 1 - d->ContentRightBorder,
                d->CaptionHeight - 1 - d->ContentBottomBorder + d->TextOffset};
    }
    if (rect.IsEmpty())
        return;
    const MRectT<int> clip = drawer.GetClipRect();
    const MRectT<int> cut = clip.Intersect(rect);
    if (cut.IsEmpty())
        return;
    drawer.SetClipRect(cut);
    // SetupInversion may change this flag on the panel, so its value is kept for the end.
    const bool inverted = panel->HasFlag(MControlFlags::Inverted);
    // The caption has an upper-case flag of its own; the control's and its font come back after.
    const UpperCaseScope upper(*this, control, control.HasFlag(MControlFlags::CaptionUpperCase));
    const int32_t controlFont = control.Font;
    const MStdFont::Enum captionFont = d->Font >= 0 && d->Font < 8 ? d->Font : MStdFont::Normal;
    control.Font = captionFont;
    // Nothing may leave this block: the font, the flag and the clip are put back only after it.
    try {
        const MControlState::Set state = control.GetControlState();
        uint8_t alpha = 255;
        d->Choose(state, alpha).SetupInversion(*panel);
        MColor colour = d->TextBW != 0 ? (IsInverted(*panel, state) ? MColor(0, 0, 0) : MColor(255, 255, 255))
                                       : GetColor(MStdColor::Text, panel, state);
        const float factor = static_cast<float>(colour.Alpha);
        // The state factors multiply, and focus counts only while the control is enabled. With 0.8
        // for focus and 0.9 for hot, an alpha of 255 becomes 183.
        float m = (state & MControlState::Enabled) == 0 ? StateAlphas[0] : 1.0f;
        if ((state & MControlState::Enabled) != 0 && (state & MControlState::Focused) != 0)
            m *= StateAlphas[1];
        if ((state & MControlState::Hot) != 0)
            m *= StateAlphas[2];
        if ((state & MControlState::Pressed) != 0)
            m *= StateAlphas[3];
        // Clamped before the cast, as factors above 1 could exceed what a byte holds.
        colour.Alpha = static_cast<uint8_t>(std::clamp(m * factor, 0.0f, 255.0f));
        if (control.CaptionContent != nullptr) {
            // Font and colour are set on a writable copy, so the control's own content keeps its
            // settings.
            MContent copy = *control.CaptionContent;
            MContentData& data = copy.MakeWritable();
            data.Font = captionFont;
            data.TextColor = -1;
            data.CustomColor = colour;
            int w = 0, h = 0;
            // Measured after the font is set, because the size of text depends on it.
            data.GetSize(copy, drawer, w, h);
            // Taller content grows the room around its middle (the clip stays); narrower is
            // centred when the caption centres its text.
            if (h > rect.bottom - rect.top + 1) {
                // Content 24 high in rows 4 to 19 moves to rows 0 to 23; the clip still shows only
                // the original room.
                const int top = (rect.top + rect.bottom + 1 - h) / 2;
                rect = {rect.left, top, rect.right, top + h - 1};
            }
            if (d->CenterText != 0 && w < rect.right - rect.left + 1) {
                const int left = (rect.left + rect.right + 1 - w) / 2;
                rect = {left, rect.top, left + w - 1, rect.bottom};
            }
            data.Paint(copy, drawer, rect, nullptr, 255);
        } else {
            MFont& font = GetFont(captionFont, &control, state);
            const MStringT<60> text = control.GetCaptionText();
            if (d->CenterText != 0) {
                const int textWidth = font.GetTextWidth(text);
                // Text 40 wide in columns 10 to 109 goes to 40 to 79. Wider text keeps the full
                // rectangle and is cut by the clip.
                if (textWidth < rect.right - rect.left + 1) {
                    const int left = (rect.left + rect.right + 1 - textWidth) / 2;
                    rect = {left, rect.top, left + textWidth - 1, rect.bottom};
                }
            }
            drawer.AlignedTextOut(
                font, rect, text,
                MSet<char>(MRenderingLineDrawer::kSingleLine | MRenderingLineDrawer::kVCenter), colour,
                MColorOp::AlphaBlend);
        }
    } catch (const MException&) {
    } catch (...) {
        MReportUnexpectedException("PaintCaption");
    }
    // Reached after success and failure alike, since both handlers above end here.
    control.Font = controlFont;
    panel->SetFlag(MControlFlags::Inverted, inverted);
    drawer.SetClipRect(clip);
}
