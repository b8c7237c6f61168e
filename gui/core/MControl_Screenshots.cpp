#include "gui/core/MControl.h"

#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"
#include "gui/content/MContent.h"
#include "gui/controls/MCaptionButton.h"
#include "gui/core/MDrawerUsingStyle.h"
#include "gui/core/MStyle.h"
#include "gui/core/MWindowSystem.h"
#include "gui/core/MWindows.h"
#include "gui/dialogs/MMessageDialogWindow.h"
#include "gui/help/MDocumentationContext.h"
#include "gui/help/MDocumentationMarkup.h"
#include "io/MFile.h"
#include "io/MPathFormat.h"
#include "kernel/MException.h"
#include "kernel/MStringFormatter.h"

#include <algorithm>
#include <cmath>

namespace {
// A file name holds at most 255 bytes; the stem leaves room for a number of three digits and ".png".
constexpr int kMaxPictureStemBytes = 255 - 3 - 4;

// The picture stem: the prefix and the name without "/" and control characters, cut to fit.
MStringT<60> PictureStem(const MStringT<60>& prefix, const MStringT<60>& name)
{
    MStringT<60> stem = prefix;
    stem << name;
    MStringT<60> clean;
    for (int i = 0; i < stem.GetLength(); ++i)
        if (stem[i] != u'/' && stem[i] >= 32)
            clean.AppendCharacters(stem[i], 1);
    return MCutToUTF8Bytes(clean, kMaxPictureStemBytes);
}

MStringT<60> PictureCandidate(const MStringT<60>& folder, const MStringT<60>& stem, int number)
{
    MStringT<60> name = stem;
    if (number >= 0) {
        MStringT<60> digits;
        digits.InitializeInt(number, 10, 0, u'0');
        name << digits;
    }
    name << MStringT<60>(".png");
    return MPathFormat<0>::AppendPath(folder, name);
}

// The stem as is, else with 0 ... 999 appended: the first that is free, else 999.
MStringT<60> FreePicturePath(const MStringT<60>& folder, const MStringT<60>& stem)
{
    for (int number = -1; number < 999; ++number) {
        const MStringT<60> candidate = PictureCandidate(folder, stem, number);
        if (!MFile::Exists(candidate))
            return candidate;
    }
    return PictureCandidate(folder, stem, 999);
}

// The file name as a relative address: bytes outside the unreserved set percent-encoded.
MStringT<60> EncodeAddressPart(const MStringT<60>& name)
{
    static const char kHex[] = "0123456789ABCDEF";
    const std::string bytes = name.GetSTDString();
    std::string encoded;
    for (const unsigned char c : bytes) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '.' || c == '_' || c == '~';
        if (plain) {
            encoded += static_cast<char>(c);
            continue;
        }
        encoded += '%';
        encoded += kHex[c >> 4];
        encoded += kHex[c & 15];
    }
    return MStringT<60>(encoded.c_str());
}

MStringT<60> SourceAttribute(const MStringT<60>& path)
{
    const MStringT<60> name =
        path.GetSubString(path.SearchFromEndT(MStringT<60>("/"), path.GetLength()) + 1, path.GetLength());
    MStringT<60> text(" src=\"images/");
    text << EncodeAddressPart(name) << MStringT<60>("\"");
    return text;
}

// 0.75 of the picture's width, halves to the even neighbour, at most 800.
int ShownWidth(int width)
{
    return std::min(800, static_cast<int>(std::nearbyint(width * 0.75)));
}

MRectT<int> AreaOf(const MControl& control)
{
    const MVector2DT<int> size = control.GetEffectiveSize();
    const MVector2DT<int> at = control.AbsolutePosition;
    return {at.x, at.y, at.x + size.x - 1, at.y + size.y - 1};
}

// The area a control's picture shows: with a label both, an "empty" container narrowed to its
// children.
MRectT<int> PictureArea(const MControl& control)
{
    MRectT<int> area = AreaOf(control);
    const MVector2DT<int> size = control.GetEffectiveSize();
    if (control.Companion != nullptr) {
        const MRectT<int> label = AreaOf(*control.Companion);
        if (size.x < 1 || size.y < 1)
            return label;
        const MVector2DT<int> labelSize = control.Companion->GetEffectiveSize();
        return labelSize.x > 0 && labelSize.y > 0 ? area.Unite(label) : area;
    }
    if (control.ControlType != MControlType::Empty || control.Children.GetCount() == 0)
        return area;
    MRectT<int> bounds = AreaOf(*control.Children[0]);
    for (const MControl* child : control.Children) {
        const MVector2DT<int> childSize = child->GetEffectiveSize();
        if (bounds.IsEmpty())
            bounds = AreaOf(*child);
        else if (childSize.x > 0 && childSize.y > 0)
            bounds = bounds.Unite(AreaOf(*child));
    }
    return area.Intersect(bounds);
}

MStringT<60> ProgramName(const MControl& control)
{
    MStringT<60> name = control.Module != nullptr ? control.Module->ModuleName : MStringT<60>();
    name.ReplaceAllT(MStringT<60>("Quorvane "), MStringT<60>(), 0);
    return name;
}
} // namespace

void MControl::GenerateScreenshot()
{
    MWaitCursor::SetWait();
    try {
        const MStringT<60> screenshots = MModule::GetDataPath_File_User_RootLevel("SCREENSHOTS", 0);
        MBitmap bitmap;
        MWindowSystem* system = GetWindowSystem();
        if (system == nullptr || Window == nullptr || !system->GetScreenshot(*Window, bitmap) ||
            bitmap.GetWidth() <= 0 || bitmap.GetHeight() <= 0)
            throw MException(MStringT<60>(),
                             MStringT<60>::Format("Could not take a picture of window \"{0}\".")
                                 .arg(Window != nullptr ? Window->ID : ID),
                             0);
        const MStringT<60> program = ProgramName(*this);
        const MStringT<60> folder = MPathFormat<0>::AppendPath(screenshots, program);
        MFile::CreatePath(folder);
        const MStringT<60> base = MPathFormat<0>::AppendPath(folder, program);
        MStringT<60> path;
        for (int number = 0; number < 100; ++number) {
            MStringT<60> name;
            name.InitializeInt(number, 10, 2, u'0');
            name << MStringT<60>(".png");
            path = MStringT<60>(base) << name;
            if (!MFile::Exists(path))
                break;
        }
        bitmap.SavePNG(path);
    } catch (const MException& error) {
        MWaitCursor::SetNormal();
        MShowError(*this, MContent(error.message, MSet<char>(24)));
        return;
    }
    MWaitCursor::SetNormal();
}

MStringT<60> MControl::GenerateDocScreenshot(MDocumentationContext& context, MStringT<60> prefix)
{
    const MBitmap* picture = context.Screenshot;
    if (picture == nullptr || picture->GetWidth() == 0 || picture->GetHeight() == 0)
        return {};
    const MRectT<int> area = PictureArea(*this);
    // Nothing to show: no file, and the callers take the empty text as "no picture".
    if (area.IsEmpty())
        return {};
    MBitmap bitmap;
    // Create gives every pixel a defined value (white), which shows where the area leaves the
    // window picture.
    bitmap.Create({area.GetWidth(), area.GetHeight()});
    MRectT<int> target{0, 0, area.GetWidth() - 1, area.GetHeight() - 1};
    MVector2DT<int> from{area.left, area.top};
    if (!bitmap.ClipBlockTransfer(target, *picture, from))
        bitmap.BitBltFast(target, *const_cast<MBitmap*>(picture), from);
    const MStringT<60> path = FreePicturePath(context.ImagesPath, PictureStem(prefix, GetCompoundID(56)));
    bitmap.SavePNG(path);
    MStringT<60> text = SourceAttribute(path);
    MStringT<60> width;
    width.InitializeInt(ShownWidth(bitmap.GetWidth()), 10, 0, u'0');
    text << MStringT<60>(" width=\"") << width << MStringT<60>("\" ");
    return text;
}

MStringT<60> MControl::GenerateDocScreenshot(MCaptionButton& button, MDocumentationContext& context,
                                             MStringT<60> prefix)
{
    const MBitmap* picture = context.Screenshot;
    if (picture == nullptr || picture->GetWidth() == 0 || picture->GetHeight() == 0)
        return {};
    MStyle& style = GetWindowStyle();
    if (MControl* shown = style.GetCaptionButtonControl(*this, button))
        return shown->GenerateDocScreenshot(context, MStringT<60>());
    MContentData* data = button.Content.GetData();
    if (data == nullptr)
        return {};
    MBitmap bitmap;
    int width = 0;
    int height = 0;
    {
        MDrawerUsingStyle<MDrawerToMBitmap> measure(this, GetControlState(), &style, &bitmap);
        data->GetSize(button.Content, measure, width, height);
    }
    if (width <= 0 || height <= 0)
        return {};
    bitmap.Create({width, height});
    MDrawerUsingStyle<MDrawerToMBitmap> drawer(this, GetControlState(), &style, &bitmap);
    data->Paint(button.Content, drawer, {0, 0, width - 1, height - 1}, nullptr, 255);
    MStringT<60> name = GetCompoundID(56);
    name << MStringT<60>("_") << button.ID;
    const MStringT<60> path = FreePicturePath(context.ImagesPath, PictureStem(prefix, name));
    bitmap.SavePNG(path);
    MStringT<60> text = SourceAttribute(path);
    text << MStringT<60>(" ");
    return text;
}
