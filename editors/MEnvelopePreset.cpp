/*
 * Saves, loads and previews envelope presets. Points and value range travel together in the
 * preset's XML, and a preview reads them into a temporary envelope, so browsing presets doesn't
 * alter the one being edited. The owner provides the live envelope and its lock, and is told about
 * a load once that lock is released.
 */
#include "editors/MEnvelopePreset.h"

#include "audio/envelopes/MEnvelope.h"
#include "audio/envelopes/MEnvelopeComputer.h"
#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"
#include "graphics/MLineParams.h"
#include "gui/content/MContent.h"
#include "gui/core/MControl.h"
#include "gui/core/MDrawerUsingStyle.h"
#include "gui/core/MStyle.h"
#include "kernel/MLockerT.h"
#include "xml/MXmlItem.h"
#include "xml/MXmlStore.h"

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kPreviewStandardSize = 48;

void SetRangeAttribute(MXmlItem& preset, const char* name, double value)
{
    preset.SetAttribute(MStringAndHashT<24>(MStringT<60>(name)), MXmlStore::ToVariant(value));
}

} // namespace

// Draws the curve one pixel inside the left and right borders, one sample per column. Drawers
// under three pixels in either direction are left untouched, since no inner column or row would
// remain.
void MEnvelopePresetBase_Imp::GetGraphImage(MEnvelope& envelope, MDrawer& drawer, MColorOp::Enum op)
{
    const int width = drawer.GetWidth(), height = drawer.GetHeight();
    if (width < 3 || height < 3)
        return;
    // A stored range without height or width maps every value to an infinite row: no curve.
    const double spanX = envelope.MaxX - envelope.MinX, spanY = envelope.MaxY - envelope.MinY;
    // Written as a negated comparison so that NaN is refused too: every comparison with NaN is
    // false.
    if (!(std::fabs(spanY) >= 1e-10) || !(std::fabs(spanX) >= 1e-10) || !std::isfinite(spanX) ||
        !std::isfinite(spanY))
        return;
    MLineParams line;
    line.Color = drawer.GetColor(MStdColor::Shape);
    line.Width = 1;
    line.Op = op;
    MEnvelopeComputer computer(envelope);
    computer.Initialize(envelope, 1, 0);
    const int n = width - 2;
    std::vector<double> values(static_cast<size_t>(n));
    computer.GetIncreasing<double>(values.data(), envelope.MinX, spanX / n, n);
    const double rows = height - 2;
    for (int i = 0; i < n; ++i)
        drawer.LineToF({static_cast<double>(i + 1), rows - (values[i] - envelope.MinY) * rows / spanY}, line);
    drawer.LineFinish();
}

bool MEnvelopePresetBase_Imp::Envelope_GetPresetContent(MXmlItem& preset, MContent& content,
                                                        MControl& control)
{
    MEnvelope* envelope = GetPresetEnvelope();
    const MLockerT<0> locker(GetPresetEnvelopeLock(), true, 0);
    MEnvelope local;
    if (envelope != nullptr) {
        // A preset without range keys is drawn in the graph's range.
        local.MinX = envelope->MinX;
        local.MaxX = envelope->MaxX;
        local.MinY = envelope->MinY;
        local.MaxY = envelope->MaxY;
    }
    MXmlItem* root = &preset;
    // The flag belongs on the topmost item, so this climbs from whichever preset was passed in.
    while (root->GetParent() != nullptr)
        root = root->GetParent();
    root->SetFlags(root->GetFlags() | MXmlItem::kFlagPresetTree);
    MXmlStore store(preset, 0);
    local.Store(store, 1);

    MStyle& style = control.GetWindowStyle();
    const int width = style.ConvertStandardX(kPreviewStandardSize);
    const int height = style.ConvertStandardY(kPreviewStandardSize);
    auto bitmap = std::make_shared<MBitmap>();
    bitmap->Create({width, height});
    const MColor blue = control.GetColor(MStdColor::Blue);
    // Fully transparent, so only the frame and the curve show up on whatever lies behind the
    // preview.
    bitmap->Fill(MColor(blue.Red, blue.Green, blue.Blue, 0));
    MDrawerUsingStyle<MDrawerToMBitmap> drawer(&control, control.GetControlState(), &style, bitmap.get());
    // The frame gets about an eighth of the colour's alpha: 255 gives 32.
    drawer.Rectangle({0, 0, width - 1, height - 1},
                     MColor(blue.Red, blue.Green, blue.Blue, static_cast<uint8_t>((blue.Alpha + 1) >> 3)),
                     MColorOp::Copy);
    GetGraphImage(local, drawer, MColorOp::Overlay);
    MContentData& data = content.MakeWritable();
    data.Set(*bitmap);
    // Sharing ownership with the content keeps the bitmap alive after the local pointer is gone.
    data.SetKeptObject(bitmap);
    return true;
}

bool MEnvelopePresetBase_Imp::Envelope_SavePreset(MXmlItem& preset)
{
    MEnvelope* envelope = GetPresetEnvelope();
    if (envelope == nullptr)
        return true;
    const MLockerT<0> locker(GetPresetEnvelopeLock(), true, 0);
    MXmlStore store(preset, MXmlStore::kStoring);
    envelope->Store(store, 1);
    // Written next to the points so that a preview can scale the curve by the preset's own range
    // rather than the current graph's.
    SetRangeAttribute(preset, "minx", envelope->MinX);
    SetRangeAttribute(preset, "maxx", envelope->MaxX);
    SetRangeAttribute(preset, "miny", envelope->MinY);
    SetRangeAttribute(preset, "maxy", envelope->MaxY);
    return true;
}

// Returns true without an envelope as well, but PresetEnvelopeLoaded is then not called.
bool MEnvelopePresetBase_Imp::Envelope_LoadPreset(MXmlItem& preset)
{
    MEnvelope* envelope = GetPresetEnvelope();
    if (envelope == nullptr)
        return true;
    {
        const MLockerT<1> locker(GetPresetEnvelopeLock(), true, 1);
        MXmlStore store(preset, 0);
        envelope->Store(store, 1);
    }
    // Called after the block has released the lock, so the owner's reaction doesn't run under it.
    PresetEnvelopeLoaded();
    return true;
}
