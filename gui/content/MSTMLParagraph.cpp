/*
 * Feeds the runs of a paragraph, text and embedded objects alike, to the shared text layout and
 * paints what comes back. The data source is a cursor over the runs: the layout pulls characters
 * and object sizes from it, and FillState keeps its font, colour and inversion in step with the
 * current run. Layouts are not stored: Prepare and Paint each build one from a fresh source, and
 * only the height is kept. While painting, the source is read right after GetNext, as its current
 * run is taken to be that of the item just returned.
 */
#include "gui/content/MSTMLParagraph.h"

#include "graphics/MDrawer.h"
#include "graphics/MFont.h"
#include "gui/content/detail/STMLAttributes.h"
#include "gui/content/detail/STMLDrawing.h"

#include <algorithm>
#include <climits>

namespace {

using STMLDrawing::Inverted;
using STMLDrawing::Largest;

uint8_t TimesOpacity(int alpha, int opacity)
{
    return static_cast<uint8_t>(((alpha + 1) * opacity) >> 8);
}

} // namespace

MSTMLWord::MSTMLWord(const MSTMLWord& other)
    : Text(other.Text), Font(other.Font), Color(other.Color), CustomColor(other.CustomColor),
      Opacity(other.Opacity), Inverted(other.Inverted)
{
    if (other.Object != nullptr) {
        // The object is copied deeply, so two runs do not share one. The cast holds only while an
        // object's Duplicate returns an MSTMLObject; if it returns null, the new run has no
        // object.
        std::unique_ptr<MSTMLItem> copy = other.Object->Duplicate();
        Object.reset(static_cast<MSTMLObject*>(copy.release()));
    }
}

MSTMLParagraph::MSTMLParagraphDataSource::MSTMLParagraphDataSource(MSTMLState& state,
                                                                   MSTMLParagraph& paragraph)
    : mState(&state), mParagraph(&paragraph)
{
    FillState();
}

// Also moves the cursor on: reads do not leave a run by themselves, so this has to be called
// between them. With runs "ab", "" and "c", the call after "b" skips the empty run, stands at "c"
// and loads its state. An object run needs a character in its Text too, or it would be skipped.
bool MSTMLParagraph::MSTMLParagraphDataSource::IsFinished()
{
    const auto& runs = mParagraph->Runs;
    if (mRun < static_cast<int>(runs.size()) && mPosition < runs[mRun]->Text.GetLength())
        return false;
    while (++mRun < static_cast<int>(runs.size())) {
        if (!runs[mRun]->Text.IsEmpty()) {
            mPosition = 0;
            FillState();
            return false;
        }
    }
    // Undoes the extra increment of the loop, so asking again after the end gives the same answer.
    mRun = static_cast<int>(runs.size());
    mPosition = INT_MAX;
    return true;
}

bool MSTMLParagraph::MSTMLParagraphDataSource::IsCharacter()
{
    const MSTMLWord* run = GetRun();
    return run == nullptr || run->Object == nullptr;
}

MFont* MSTMLParagraph::MSTMLParagraphDataSource::GetNextCharacter(MChar* character)
{
    const MSTMLWord* run = GetRun();
    *character = run != nullptr && mPosition < run->Text.GetLength() ? run->Text[mPosition] : MChar(0);
    ++mPosition;
    return Font;
}

MVector2DT<int> MSTMLParagraph::MSTMLParagraphDataSource::GetNextObjectSize()
{
    MSTMLWord* run = GetRun();
    ++mPosition;
    return run != nullptr && run->Object != nullptr ? run->Object->GetObjectSize(*mState)
                                                    : MVector2DT<int>{0, 0};
}

void MSTMLParagraph::MSTMLParagraphDataSource::SeekToCharacter(int index)
{
    const auto& runs = mParagraph->Runs;
    int remaining = index;
    for (int i = 0; i < static_cast<int>(runs.size()); ++i) {
        const int length = runs[i]->Text.GetLength();
        // An index on a boundary stays at the end of the earlier run: with lengths 3 and 4, index
        // 3 is run 0 at position 3 and index 5 is run 1 at position 2. IsFinished then steps to
        // the next run.
        if (length >= remaining) {
            mRun = i;
            mPosition = remaining;
            FillState();
            return;
        }
        remaining -= length;
    }
    // Past the last run: nothing is current, and the source reads as finished.
    mRun = static_cast<int>(runs.size());
    mPosition = INT_MAX;
}

MSTMLWord* MSTMLParagraph::MSTMLParagraphDataSource::GetRun() const
{
    return mRun < static_cast<int>(mParagraph->Runs.size()) ? mParagraph->Runs[mRun].get() : nullptr;
}

void MSTMLParagraph::MSTMLParagraphDataSource::FillState()
{
    const MSTMLWord* run = GetRun();
    if (run == nullptr)
        return;
    Inverted = run->Inverted != 0;
    // An object run leaves Font and Colour as they were; only Inverted is its own.
    if (run->Object != nullptr)
        return;
    MDrawer& drawer = *mState->Drawer;
    MColor base = run->Color == -1 ? mState->Colour : drawer.GetTextColor(run->Color);
    // A faded run in a colour of the style (a menu row's second line) fades only as far as it
    // reads on what it is drawn on, as a faded static does; a disabled one keeps its fade under
    // the state's dimming, never outshining the line at full strength beside it.
    const bool styleColour = run->Color != -1 || mState->StyleColour;
    if (styleColour && run->Opacity != 255 && (drawer.GetControlState() & MControlState::Enabled) != 0)
        base = drawer.GetTextColor(run->Color == -1 ? MStdColor::Text : run->Color, run->Opacity);
    else
        base.Alpha = TimesOpacity(base.Alpha, run->Opacity);
    if (run->CustomColor.Alpha != 0) {
        MColor custom = run->CustomColor;
        custom.Alpha = TimesOpacity(custom.Alpha, run->Opacity);
        MColor adjusted = drawer.AdjustColor(custom);
        // The custom hue at the brightness of the colour it replaces.
        const int target = Largest(base);
        // An adjusted (200, 100, 0) over a base whose largest channel is 100 becomes (100, 50, 0).
        // Black has no hue to scale, so it becomes a grey of that brightness. The alpha comes from
        // the custom colour, not from the base.
        const int largest = Largest(adjusted);
        const auto scale = [&](uint8_t channel) {
            return static_cast<uint8_t>(largest == 0 ? target : channel * target / largest);
        };
        base = MColor(scale(adjusted.Red), scale(adjusted.Green), scale(adjusted.Blue), adjusted.Alpha);
    }
    Colour = base;
    Font = &drawer.GetFont(run->Font == -1 ? mState->Font : run->Font);
}

MSTMLParagraph::MSTMLParagraph(const MSTMLParagraph& other) : MSTMLItem(other), LayoutFlags(other.LayoutFlags)
{
    Runs.reserve(other.Runs.size());
    for (const auto& run : other.Runs)
        Runs.push_back(std::make_unique<MSTMLWord>(*run));
}

// Lets a paragraph without text still take up a line, in the font of its first run if it has one.
int MSTMLParagraph::GetEmptyHeight(MSTMLState& state) const
{
    const MStdFont::Enum font = Runs.empty() ? static_cast<MStdFont::Enum>(-1) : Runs.front()->Font;
    return state.Drawer->GetFont(font).GetLineHeight();
}

int MSTMLParagraph::Prepare(MSTMLState& state, MVector2DT<int> size)
{
    MSTMLParagraphDataSource source(state, *this);
    // The rectangle is inclusive, hence the - 1. Paint lays the text out again in the rectangle it
    // is given.
    const MRenderingDrawer layout({0, 0, size.x - 1, size.y - 1}, source, LayoutFlags);
    Height = layout.TotalHeight != 0 ? layout.TotalHeight : GetEmptyHeight(state);
    return Height;
}

int MSTMLParagraph::ComputeMinimalHeight(MSTMLState& state, int width, int& usedWidth)
{
    MSTMLParagraphDataSource source(state, *this);
    const int height = MRenderingDrawer::ComputeMinimalHeight(source, width, &usedWidth, LayoutFlags);
    return height != 0 ? height : GetEmptyHeight(state);
}

int MSTMLParagraph::ComputeTotallyMinimalWidth(MSTMLState& state)
{
    MSTMLParagraphDataSource source(state, *this);
    return MRenderingDrawer::ComputeTotallyMinimalWidth(source, LayoutFlags);
}

int MSTMLParagraph::ComputeTotallyMinimalHeight(MSTMLState& state)
{
    int height = 0;
    for (const auto& run : Runs)
        height = std::max(height, state.Drawer->GetFont(run->Font).GetLineHeight());
    return height != 0 ? height : GetEmptyHeight(state);
}

void MSTMLParagraph::Paint(MSTMLState& state, MRectT<int> rect, char invert)
{
    MDrawer& drawer = *state.Drawer;
    MSTMLParagraphDataSource source(state, *this);
    MRenderingDrawer layout(rect, source, LayoutFlags);
    const MColor text = drawer.GetColor(MStdColor::Text);
    const MColor block = invert != 0 ? Inverted(text) : text;
    // The background has to be painted before the loop draws text over it; content is the
    // inversion that holds on that background.
    const char content = InvertRect(state, rect, invert, 0, 255);
    const MRectT<int> clip = drawer.GetClipRect();
    MRenderingNextParams params;
    while (layout.GetNext(params)) {
        // Stops at the first item below the clip, which counts on items coming from top to bottom.
        if (params.ItemRect.top > clip.bottom)
            break;
        const bool runInverted = source.Inverted;
        // Filled before the mask is looked at, so the block also covers items that have no mask to
        // draw.
        if (runInverted)
            STMLDrawing::Fill(drawer, params.ItemRect, block);
        if (params.IsObject) {
            if (MSTMLWord* run = source.GetRun(); run != nullptr && run->Object != nullptr)
                run->Object->Paint(state, params.ItemRect,
                                   static_cast<char>(content ^ (runInverted ? 1 : 0)));
            continue;
        }
        if (params.Mask == nullptr)
            continue;
        // The inversions of the run and of the content cancel each other: the colour changes when
        // exactly one of them is set, the same rule the object above gets through the exclusive
        // or.
        const bool contrast = runInverted ? content == 0 : content != 0;
        const MColor colour = contrast ? GetContrastInversion(source.Colour) : source.Colour;
        drawer.AlphaMask({params.MaskX, params.MaskY, params.MaskX + params.Mask->GetWidth() - 1,
                          params.MaskY + params.Mask->GetHeight() - 1},
                         *params.Mask, {0, 0}, colour, MColorOp::AlphaBlend);
    }
}

void MSTMLParagraph::ProcessAttributes(MAttributeList& attributes)
{
    STMLAttributes::ForEach(attributes, [&](const MStringAndHashT<24>& name, const MStringT<60>& value) {
        if (!STMLAttributes::Is(name, "singleline"))
            return;
        const char flag = MRenderingLineDrawer::kSingleLine;
        // Any number but 0 sets the flag and 0 clears it; the other layout flags stay as they are.
        LayoutFlags = STMLAttributes::ToInt(value) != 0
                          ? LayoutFlags.With(flag)
                          : MSet<char>(static_cast<char>(LayoutFlags.GetBits() & ~flag));
    });
    MSTMLItem::ProcessAttributes(attributes);
}
