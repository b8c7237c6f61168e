/*
 * Keeps a style's resource library, fonts, cursors and main colours, and moves its settings
 * between XML configurations and the library. LoadConfiguration does not set the colour,
 * inversion, upper-case or resize fields itself: it writes these settings into the root of the
 * library's definition, while SaveConfiguration and IsSameConfiguration read the fields. A library
 * must therefore be present before a configuration is loaded or saved. Wherever the library is
 * replaced or released, the fonts are cleared first, because they may still read its bytes.
 */
#include "gui/style/MBaseStyle.h"
#include "gui/core/detail/XmlValues.h"

#include "gui/core/MControl.h"
#include "gui/core/MWindows.h"
#include "io/MFile.h"
#include "io/MFileFilter.h"
#include "io/MMemoryStream.h"
#include "io/MModule.h"
#include "io/MPathFormat.h"
#include "kernel/MException.h"
#include "kernel/MStringFormatter.h"
#include "kernel/MStringList.h"
#include "xml/MResourceLibrary.h"
#include "xml/MResources.h"
#include "xml/MXmlStore.h"

#include <algorithm>
#include <cmath>
#include <vector>

// clang-format off
const int32_t MStyleMetrics::Defaults[50] = {
    4, 2, 2, 0, 1, 8, 1, 0, 14, 8, 14, 8, 12, 12, 0, 4, 4, 0, 16, 16, 48, 48, 6, 6, 3, 3, 255, 128, 255,
    0, 0, 0, 0, 32, 40, 200, 50, 0, 70, 35, 140, 230, 25, 255, 255, 255, 255, 0, 0, 0,
};
const uint8_t MStyleMetrics::ConvertStandard[50] = {
    1, 0, 1, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 1, 2, 2, 1, 1, 1, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};
// clang-format on

void (*MBaseStyle::LoadColorScheme)(const MStringT<60>&, int, MXmlItem&) = nullptr;

// Remembers the upper-case state of style and control before the body changes either. With upper
// false the style's setting is switched off as well; with upper true it is left alone, so the
// scope cannot turn upper case on for a style that has it off. Style and control are held by
// reference and must outlive the scope.
MBaseStyle::UpperCaseScope::UpperCaseScope(MBaseStyle& style, MControl& control, bool upper)
    : mStyle(style), mControl(control), mStyleUpper(style.UpperCase),
      mControlUpper(control.HasFlag(MControlFlags::UpperCase))
{
    control.SetFlag(MControlFlags::UpperCase, upper);
    if (!upper)
        style.UpperCase = 0;
}

// Restores both values in every case, so changes made to them inside the scope are lost. Nested
// scopes must end in reverse order.
MBaseStyle::UpperCaseScope::~UpperCaseScope()
{
    mStyle.UpperCase = mStyleUpper;
    mControl.SetFlag(MControlFlags::UpperCase, mControlUpper);
}

namespace {

const MStringT<60> kNotLoaded("Style resources have not been loaded.");

template <class T>
MVariant Value(const T& value)
{
    return MXmlStore::ToVariant(value);
}

using MGuiDetail::Key;

// Index 2 gives "MainColor2". Loading, saving and comparing all build their keys here, which keeps
// the names in step.
MStringT<60> MainColorKey(int i)
{
    return MStringFormatter("MainColor{0}").arg(i).GetText();
}

/// The attribute as a double, or the fallback when absent.
double DoubleOf(const MXmlItem& item, const char* name, double fallback)
{
    const MVariant* attribute = MGuiDetail::FindValue(item, name);
    return attribute != nullptr ? attribute->GetDouble() : fallback;
}

/// "-" and decimal digits up to the first other character; no digits give 0.
int32_t ParseSchemeNumber(const MStringT<60>& text)
{
    int i = 0;
    const bool negative = text.GetLength() > 0 && text[0] == u'-';
    if (negative)
        i = 1;
    // Limiting the value after each digit keeps the 64-bit sum from overflowing however long the
    // text is. "-12abc" gives -12, "x5" gives 0, and a number too large ends at INT32_MAX or its
    // negative.
    int64_t value = 0;
    for (; i < text.GetLength() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        value = std::min<int64_t>(value * 10 + (text[i] - u'0'), INT32_MAX);
    return static_cast<int32_t>(negative ? -value : value);
}

} // namespace

void MBaseStyle::ContentRenderParams::Load(MXmlItem& item)
{
    TextShadowAlpha = static_cast<uint8_t>(MGuiDetail::IntOf(item, "textshadowalpha", 0));
}

MBaseStyle::MBaseStyle()
{
    // The font system lives as long as a style does (counted).
    MFont::Init();
    // Each cursor slot starts out with the standard cursor of the same number.
    for (int i = 0; i < 16; ++i)
        Cursors[static_cast<size_t>(i)].Standard = i;
    for (int i = 0; i < 5; ++i) {
        Colors[i] = MColor(255, 255, 255);
        ContrastColors[i] = MColor(255, 255, 255);
        MainColors[i] = MColor(0, 0, 0, 0);
        ConfiguredMainColors[i] = MColor(0, 0, 0, 0);
    }
}

MBaseStyle::~MBaseStyle()
{
    // Fonts before the library whose bytes a font may read.
    for (MFont& font : Fonts)
        font.Clear();
    // The library goes after the fonts and before MFont::Close, which gives back the count taken
    // by MFont::Init in the constructor.
    mLibrary.reset();
    MFont::Close();
}

// --- Resources ---------------------------------------------------------------------------------------

MResourceLibrary& MBaseStyle::GetResources()
{
    if (mLibrary == nullptr)
        throw MException("", kNotLoaded, 0);
    return *mLibrary;
}

void MBaseStyle::Load(MStream& stream)
{
    for (MFont& font : Fonts)
        font.Clear();
    mLibrary.reset();
    // The new library becomes visible only after it has loaded completely. If loading throws, the
    // style is left without one, and GetResources throws until another load succeeds.
    auto library = std::make_unique<MResourceLibrary>();
    library->Load(stream);
    mLibrary = std::move(library);
}

void MBaseStyle::Save(MStream& stream)
{
    GetResources().Save(stream);
}

void MBaseStyle::SetResourceLibrary(MResourceLibrary& library)
{
    for (MFont& font : Fonts)
        font.Clear();
    mLibrary.reset(&library);
    LibraryShared = 1;
}

// Takes the first place that exists: the data folder for all users, then the user's own, then the
// folder of the module. The last one is returned without checking that it exists.
MStringT<60> MBaseStyle::GetResourcePath()
{
    const MStringT<60> global = MModule::GetDataPath_Global("MTexturedStyles");
    if (MFile::Exists(global))
        return global;
    const MStringT<60> user = MModule::GetDataPath_User("MTexturedStyles", 0);
    if (MFile::Exists(user))
        return user;
    const MStringT<60> bundle = Module != nullptr ? Module->ModulePath : MStringT<60>();
    return MPathFormat<0>::ExtractPath(bundle);
}

// Appends to the list without clearing it. The sort runs on the names as found, and folder and
// extension are cut off only afterwards.
void MBaseStyle::GetResourceList(MStringList& list)
{
    const MStringT<60> folder = GetResourcePath();
    MFileFilter filter;
    filter.Add(MStringT<60>(), MResourceLibrary::StyleFileExt);
    MStringList found;
    MFile::GetFileList(0, 1, folder, folder, 0, found, &filter, nullptr);
    std::vector<MStringT<60>> names;
    for (int i = 0; i < found.GetCount(); ++i)
        names.push_back(found[i]);
    std::stable_sort(names.begin(), names.end(), [](const MStringT<60>& a, const MStringT<60>& b) {
        return MStringT<60>::CompareStrings(a, 0, b, 0, INT32_MAX) < 0;
    });
    for (const MStringT<60>& name : names)
        list.Add(MPathFormat<0>::ExtractFileNameNoExt(name));
}

// An uncompressed item is read straight from its memory when the module's resource buffer is
// present; otherwise it goes through the general stream.
void MBaseStyle::LoadBuiltInLibrary(MResourceLibrary& library)
{
    MResourceLibrary::Item& item = MGetResources().Get("mstyle");
    if (MModuleResourceBuffer != nullptr && !item.IsCompressed())
        library.Load(item.GetMemoryStream());
    else
        library.Load(item.GetStream());
}

void MBaseStyle::LoadDefaults()
{
    try {
        for (MFont& font : Fonts)
            font.Clear();
        mLibrary.reset();
        auto library = std::make_unique<MResourceLibrary>();
        LoadBuiltInLibrary(*library);
        mLibrary = std::move(library);
    } catch (const MException&) {
        // An empty configuration leads LoadConfiguration to try the built-in library once more, as
        // mLibrary is null at this point. If that fails too, the exception from GetResources
        // reaches the caller.
        MXmlItem empty("StyleConfiguration");
        LoadConfiguration(empty);
    }
}

// --- Configuration -----------------------------------------------------------------------------------

void MBaseStyle::LoadMainColors(MXmlItem& item, MArray<MColor, 5, 0>& colours)
{
    // The order matters, because colour 4 falls back on colour 3, which must be set by then. If
    // only MainColor3 is given, colours 0 to 2 become opaque grey and colour 4 becomes colour 3
    // with an alpha of 0.
    for (int i = 0; i < 5; ++i) {
        // Read per index: one missing key does not take the others' values away.
        if (const MVariant* attribute = MGuiDetail::FindValue(item, MainColorKey(i))) {
            colours[i].ParseString(attribute->GetString());
        } else if (i < 4) {
            colours[i] = MColor(0x7F, 0x7F, 0x7F, 0xFF);
        } else {
            colours[i] = colours[3];
            colours[i].Alpha = 0;
        }
    }
}

// Replaces colours by those of a named scheme, but only if "SetDefaultColors" is not 0 and a
// "ColorScheme" is present. It changes the caller's item: the preset is merged into it, or on
// failure its own colours and inversion are removed.
void MBaseStyle::PreProcessConfiguration(MXmlItem& configuration)
{
    if (MGuiDetail::IntOf(configuration, "SetDefaultColors", 0) == 0)
        return;
    const MVariant* scheme = MGuiDetail::FindValue(configuration, "ColorScheme");
    if (scheme == nullptr)
        return;
    const int index = scheme->GetInt32();
    MStringT<60> name = configuration.GetAttribute(Key("Style"), MStringT<60>());
    if (name.IsEmpty())
        name = "Charcoal";
    try {
        // A missing loader is raised as an exception so that it takes the same path as an unknown
        // preset.
        if (LoadColorScheme == nullptr)
            throw MException("", "Preset hasn't been found.", 0);
        MXmlItem preset("preset");
        LoadColorScheme(name, index, preset);
        configuration += preset;
    } catch (const MException&) {
        // With the keys gone, LoadConfiguration writes an inversion of 0 and leaves the library's
        // own main colours in place.
        configuration.DeleteAttribute(Key("InvertColors"));
        for (int i = 0; i < 5; ++i)
            configuration.DeleteAttribute(Key(MainColorKey(i)));
    }
}

void MBaseStyle::LoadConfiguration(MXmlItem& configuration)
{
    // A new style gets the built-in library here (the textured style loads its style file).
    if (mLibrary == nullptr) {
        // The exception is dropped here because GetResources below reports the missing library
        // anyway.
        try {
            auto library = std::make_unique<MResourceLibrary>();
            LoadBuiltInLibrary(*library);
            mLibrary = std::move(library);
        } catch (const MException&) {
        }
    }
    MXmlItem& root = GetResources().GetDefinition();
    // Written even when the configuration has no value, so a resize from an earlier configuration
    // does not linger in the definition.
    if (const MVariant* resize = MGuiDetail::FindValue(configuration, "Resize"))
        root.SetAttribute(Key("Resize"), *resize);
    else
        root.SetAttribute(Key("Resize"), Value(MStringT<60>("1")));
    ColorScheme = ParseSchemeNumber(configuration.GetAttribute(Key("ColorScheme"), MStringT<60>()));
    // Must come before the attributes below are read, since it may add or remove "InvertColors"
    // and the main colours.
    PreProcessConfiguration(configuration);
    root.SetAttribute(Key("InvertColors"), Value(MGuiDetail::IntOf(configuration, "InvertColors", 0)));
    root.SetAttribute(Key("EnableUpperCase"), Value(MGuiDetail::IntOf(configuration, "EnableUpperCase", 1)));
    // Colours that are absent keep the value the definition already has, unlike the settings
    // above, which fall back to a default.
    for (int i = 0; i < 5; ++i)
        if (const MVariant* colour = MGuiDetail::FindValue(configuration, MainColorKey(i)))
            root.SetAttribute(Key(MainColorKey(i)), *colour);
}

void MBaseStyle::SaveConfiguration(MXmlItem& configuration)
{
    // Called only for its exception: without a library nothing is written into the configuration.
    GetResources();
    // Saves the colours as configured and not the ones in MainColors, so that loading them again
    // starts from the same input.
    for (int i = 0; i < 5; ++i)
        configuration.SetAttribute(Key(MainColorKey(i)), Value(ConfiguredMainColors[i].GetString()));
    configuration.SetAttribute(Key("InvertColors"), Value(static_cast<int8_t>(Inverted != 0 ? 1 : 0)));
    configuration.SetAttribute(Key("EnableUpperCase"), Value(static_cast<int8_t>(UpperCase != 0 ? 1 : 0)));
    configuration.SetAttribute(Key("Resize"), Value(Resize));
    // A negative number means no scheme to record, so the attribute is left as it is.
    if (ColorScheme >= 0)
        configuration.SetAttribute(Key("ColorScheme"), Value(ColorScheme));
}

// Compares the configuration with the fields in use and stops at the first difference. It may
// change its argument, because PreProcessConfiguration merges the scheme in so that the preset's
// colours are compared too.
bool MBaseStyle::IsSameConfiguration(MXmlItem& configuration)
{
    // Resize passes through text and floating point, so differences below 1e-10 count as equal. A
    // missing value counts as 1, matching the default in LoadConfiguration.
    if (std::fabs(DoubleOf(configuration, "Resize", 1.0) - Resize) >= 1e-10)
        return false;
    PreProcessConfiguration(configuration);
    if ((static_cast<uint8_t>(MGuiDetail::IntOf(configuration, "InvertColors", 0)) != 0) != (Inverted != 0))
        return false;
    if ((static_cast<uint8_t>(MGuiDetail::IntOf(configuration, "EnableUpperCase", 1)) != 0) !=
        (UpperCase != 0))
        return false;
    for (int i = 0; i < 5; ++i) {
        const MVariant* attribute = MGuiDetail::FindValue(configuration, MainColorKey(i));
        // An absent colour asks for nothing and so cannot differ: a configuration with only
        // MainColor0 is compared on that colour alone.
        if (attribute == nullptr)
            continue;
        MColor colour;
        colour.ParseString(attribute->GetString());
        if (colour != ConfiguredMainColors[i])
            return false;
    }
    return true;
}
