// The mark-up parser's tags and texts become items here; the tag vocabulary is the table in
// ProcessTag.

#include "gui/content/MSTML.h"

#include "graphics/MDrawer.h"
#include "graphics/MFont.h"
#include "gui/content/detail/STMLAttributes.h"
#include "xml/MWordParser.h"
#include "xml/detail/Names.h"

#include <algorithm>
#include <climits>

namespace {

bool Is(const MStringT<60>& name, const MStringT<60>& tag)
{
    return Names::AreEqual(name, tag);
}

// The four bytes of the key are XORed together and the low six bits kept, so keys that differ in
// one byte position still spread over the slots. For 0x6261, 0x61 ^ 0x62 gives 3, hence slot 3.
// The cast to unsigned keeps the shifts of a negative key from smearing its sign bit. The mask
// works because kImageSlots is a power of two.
int ImageSlot(int32_t key)
{
    const auto bits = static_cast<uint32_t>(key);
    return static_cast<int>((bits ^ bits >> 8 ^ bits >> 16 ^ bits >> 24) & (MSTML::kImageSlots - 1));
}

// The bottom entry is the document's default and stays, so a surplus closing tag changes nothing
// and back() remains valid on the style stacks.
template <class T>
void Pop(std::vector<T>& stack)
{
    if (stack.size() > 1)
        stack.pop_back();
}

// Control characters such as tabs and line breaks count as whitespace, as does everything up to
// the space. "\n  a b" becomes "a b", and a text of nothing but whitespace becomes empty.
MStringT<60> WithoutLeadingWhitespace(const MStringT<60>& text)
{
    int start = 0;
    while (start < text.GetLength() && text[start] <= u' ')
        ++start;
    return start == 0 ? text : text.GetSubString(start, text.GetLength() - start);
}

struct FontTag
{
    const char* Name;
    MStdFont::Enum Font;
};
constexpr FontTag kFontTags[] = {{"b", MStdFont::Bold},    {"i", MStdFont::Italic},
                                 {"s", MStdFont::Small},   {"l1", MStdFont::Large1},
                                 {"l2", MStdFont::Large2}, {"l3", MStdFont::Large3},
                                 {"l4", MStdFont::Large4}, {"normal", MStdFont::Normal}};

struct ColorTag
{
    const char* Name;
    MStdColor::Enum Color;
};
constexpr ColorTag kColorTags[] = {{"cd", MStdColor::Text},
                                   {"cred", MStdColor::Red},
                                   {"cgreen", MStdColor::Green},
                                   {"cblue", MStdColor::Blue}};

// The index of a name is the alignment value that ProcessTag passes on and CreateParagraph puts
// into LayoutFlags, so reordering the names changes what the tags do.
constexpr const char* kAlignmentTags[] = {"left", "center", "right", "justify"};

} // namespace

// The bitmaps and masks are shared with the other document, since just their pointers are copied;
// both documents depend on them staying alive.
MSTML::MSTML(const MSTML& other)
    : MSTMLContainer(other), MMLParser<MAttribute, MAttributeList>(), SingleLine(other.SingleLine)
{
    // The copied items keep their heights, but no layout is remembered for them.
    mImages = other.mImages;
}

MSTML::~MSTML()
{
    mTagSets.clear();
    Items.clear();
}

// The layouts are forgotten before parsing, so if the parser throws halfway, the items already
// appended are still laid out afresh at the next paint. The parser then feeds ProcessTag and
// ProcessText, which build the tree through mContainer and mParagraph.
void MSTML::Load(const MStringT<60>& markup)
{
    ForgetLayouts();
    InitializeState();
    MWordParser parser(markup);
    Process(parser);
}

void MSTML::InitializeState()
{
    // Each style stack begins with one default entry for text outside any style tag.
    // CreateParagraphWord reads back() of all four without checking, so they must be filled before
    // the first tag or text arrives.
    mFonts.assign(1, static_cast<MStdFont::Enum>(-1));
    mColors.assign(1, static_cast<MStdColor::Enum>(-1));
    mCustomColors.assign(1, MColor(0, 0, 0, 0));
    mOpacities.assign(1, 255);
    mInversionDepth = 0;
    mContainer = this;
    mParagraph = nullptr;
    mDefining = -1;
    mReplayDepth = 0;
    mReplayedTags = 0;
    mAlignment = 0;
    mTagSets.clear();
}

// Used where a row is about to be added, by ProcessTableRow and ProcessBullet. In "<tr><li>" the
// "tr" leaves no container, so the "li" gets a fresh cell of that row to put its own row in. Text
// and other objects don't come through here: without a container they are dropped.
MSTMLContainer* MSTML::GetContainer()
{
    if (mContainer == nullptr && !mRows.empty()) {
        // A row or list item inside a row before its first cell (or after one) gets a cell of
        // its own rather than no container at all.
        mContainer = &*mRows.back()->Cells.emplace_back(std::make_unique<MSTMLTableCell>());
        mParagraph = nullptr;
    }
    return mContainer;
}

// Needs a container. The paragraph starts with one empty run, so Runs.back() is valid for as long
// as the paragraph is being filled; CreateParagraphWord then gives that run the current style
// instead of adding a second one.
void MSTML::CreateParagraph()
{
    auto paragraph = std::make_unique<MSTMLParagraph>();
    paragraph->LayoutFlags =
        MSet<char>(static_cast<char>(mAlignment | (SingleLine ? MRenderingLineDrawer::kSingleLine : 0)));
    paragraph->Runs.push_back(std::make_unique<MSTMLWord>());
    // The container owns the paragraph and mParagraph just points at it. It must be set before the
    // next call, which would otherwise find no paragraph and come back here without end.
    mParagraph = &mContainer->Append(std::move(paragraph));
    CreateParagraphWord();
}

// Makes the last run ready for text in the current style. An empty run is restyled in place, so
// "<b><i>x" yields one run, while "a<b>b" yields two because the first already holds text.
void MSTML::CreateParagraphWord()
{
    if (mParagraph == nullptr)
        CreateParagraph();
    if (!mParagraph->Runs.back()->Text.IsEmpty())
        mParagraph->Runs.push_back(std::make_unique<MSTMLWord>());
    MSTMLWord& run = *mParagraph->Runs.back();
    run.Font = mFonts.back();
    run.Color = mColors.back();
    run.CustomColor = mCustomColors.back();
    run.Opacity = mOpacities.back();
    run.Inverted = mInversionDepth > 0;
}

void MSTML::CreateParagraphWord(std::unique_ptr<MSTMLObject> object)
{
    if (mContainer == nullptr)
        return;
    CreateParagraphWord();
    MSTMLWord& run = *mParagraph->Runs.back();
    // The space makes the run count as filled. Without it the call below would reuse this run, and
    // the text that follows would end up in the same run as the object.
    run.Text = MStringT<60>(" ");
    run.Object = std::move(object);
    CreateParagraphWord();
}

// Without a container just the stacks have changed, and that is enough: the next paragraph reads
// them when it is made. In "<tr><b><td>x" the text in the cell is therefore bold.
void MSTML::Restyle()
{
    if (mContainer != nullptr)
        CreateParagraphWord();
}

void MSTML::ProcessParagraph(MAttributeList& attributes, char closing)
{
    if (closing != 0) {
        mParagraph = nullptr;
        return;
    }
    if (mContainer == nullptr)
        return;
    // The defaults for alignment and single line are set first, so that the tag's own attributes
    // are applied on top of them.
    CreateParagraph();
    mParagraph->ProcessAttributes(attributes);
}

// The innermost font replaces the outer one; fonts are not combined, so "<b><i>x" is italic and
// not bold italic. A closing tag pops the top whatever its name: in "<b><i>x</b>y" the "y" is
// bold.
void MSTML::ProcessTextStyle(MStdFont::Enum font, char closing)
{
    if (closing != 0)
        Pop(mFonts);
    else
        mFonts.push_back(font);
    Restyle();
}

// Both stacks are pushed and popped together, which keeps a standard colour and its custom colour
// at the same depth. A custom colour of alpha 0 accompanies the standard colour tags.
void MSTML::ProcessTextColor(MStdColor::Enum colour, char closing, MColor custom)
{
    if (closing != 0) {
        Pop(mColors);
        Pop(mCustomColors);
    } else {
        mColors.push_back(colour);
        mCustomColors.push_back(custom);
    }
    Restyle();
}

void MSTML::ProcessTextAlpha(MAttributeList& attributes, char closing)
{
    if (closing != 0) {
        Pop(mOpacities);
    } else {
        // A tag without "value" still pushes an entry, so that its closing tag removes that one
        // and not the opacity of an enclosing tag.
        int opacity = 255;
        STMLAttributes::ForEach(attributes, [&](const MStringAndHashT<24>& name, const MStringT<60>& value) {
            if (STMLAttributes::Is(name, "value"))
                opacity = STMLAttributes::ToInt(value);
        });
        mOpacities.push_back(static_cast<uint8_t>(opacity));
    }
    Restyle();
}

// The alignment is stored even when no container is open, so it reaches paragraphs made in later
// cells. A closing tag ends the paragraph but leaves the alignment in force until another
// alignment tag or the next Load.
void MSTML::ProcessTextHorizontalLayout(char alignment, MAttributeList& attributes, char closing)
{
    if (closing != 0) {
        mParagraph = nullptr;
        return;
    }
    mAlignment = alignment;
    if (mContainer != nullptr) {
        CreateParagraph();
        mParagraph->ProcessAttributes(attributes);
    }
}

void MSTML::ProcessTableRow(MAttributeList& attributes, char closing)
{
    if (closing != 0) {
        if (mRows.empty())
            return;
        mRows.pop_back();
        // Back to where the row was opened: the document itself for an outermost row, otherwise
        // the last cell of the enclosing row. In "<tr><td><tr></tr>x" the "x" lands in the outer
        // cell.
        if (mRows.empty())
            mContainer = this;
        else
            mContainer = mRows.back()->Cells.empty() ? nullptr : mRows.back()->Cells.back().get();
        mParagraph = nullptr;
        return;
    }
    // Must come before the new row is pushed: GetContainer adds an implicit cell to the last row
    // in mRows, which has to be the enclosing one. The pointers in mRows are borrowed; the
    // containers own the rows.
    MSTMLContainer* container = GetContainer();
    MSTMLTableRow& row = container->Append(std::make_unique<MSTMLTableRow>());
    row.ProcessAttributes(attributes);
    mRows.push_back(&row);
    mContainer = nullptr;
    mParagraph = nullptr;
}

// A cell need not be closed before the next: "<td>a<td>b" makes two cells. After a closing tag
// there is no container, so whitespace between cells is dropped instead of becoming a paragraph.
void MSTML::ProcessTableCell(MAttributeList& attributes, char closing)
{
    if (mRows.empty())
        return;
    mParagraph = nullptr;
    MSTMLTableRow& row = *mRows.back();
    if (closing != 0) {
        if (!row.Cells.empty())
            mContainer = nullptr;
        return;
    }
    MSTMLTableCell& cell = *row.Cells.emplace_back(std::make_unique<MSTMLTableCell>());
    cell.ProcessAttributes(attributes);
    mContainer = &cell;
}

// A list item is a row of two cells, the bullet in the first and the content in the second, which
// stays the container. That is why its closing tag can be handled as the end of a row.
void MSTML::ProcessBullet(MAttributeList& attributes, char closing)
{
    if (closing != 0) {
        ProcessTableRow(attributes, closing);
        return;
    }
    int size = 2;
    STMLAttributes::ForEach(attributes, [&](const MStringAndHashT<24>& name, const MStringT<60>& value) {
        if (STMLAttributes::Is(name, "size"))
            size = STMLAttributes::ToInt(value);
    });
    MSTMLTableRow& row = GetContainer()->Append(std::make_unique<MSTMLTableRow>());
    mRows.push_back(&row);

    MSTMLTableCell& bulletCell = *row.Cells.emplace_back(std::make_unique<MSTMLTableCell>());
    bulletCell.AutoSize = 1;
    bulletCell.VAlign = MVerticalObjectLayout::Center;
    auto bullet = std::make_unique<MSTMLImage>();
    bullet->ImageKind = MSTMLImage::Icon;
    // Sizes other than 1 and 2 all take the third bullet; a tag without "size" takes the second.
    bullet->Value = size == 1 ? MStdIcon::Bullet1 : size == 2 ? MStdIcon::Bullet2 : MStdIcon::Bullet3;
    bulletCell.Append(std::move(bullet));

    mContainer = &*row.Cells.emplace_back(std::make_unique<MSTMLTableCell>());
    mParagraph = nullptr;
}

// The object goes into the container after the current paragraph. If that paragraph is ended,
// later text starts a new one below the object; if not, later text continues the paragraph before
// it.
void MSTML::ProcessBlock(std::unique_ptr<MSTMLObject> object, bool endsParagraph)
{
    if (mContainer == nullptr)
        return;
    mContainer->Append(std::move(object));
    if (endsParagraph)
        mParagraph = nullptr;
}

// Sets of the same name are all replayed, in order of definition; a name that matches none does
// nothing. A set holding its own name twice would replay 2 + 4 + ... + 65536 = 131070 tags within
// the 16 levels, so the total is capped as well as the depth. That total runs on across calls
// until the next Load.
void MSTML::ReplayTagSets(const MStringT<60>& name, char closing)
{
    if (mReplayDepth >= kMaxReplayDepth)
        return;
    ++mReplayDepth;
    // By index: a replayed "tagset" may append to the list.
    for (size_t i = 0; i < mTagSets.size(); ++i) {
        if (!Is(mTagSets[i].Name, name))
            continue;
        const std::vector<TagSet::Tag> tags = mTagSets[i].Tags;
        if (closing == 0) {
            for (const TagSet::Tag& tag : tags) {
                if (mReplayedTags >= kMaxReplayedTags)
                    break;
                ++mReplayedTags;
                MAttributeList attributes(tag.Attributes);
                ProcessTag(tag.Name, attributes, tag.Closing);
            }
            continue;
        }
        // Closing undoes the set from its end, turning each recorded opening tag into a closing
        // one and skipping recorded closing tags. A set of "<b><cred>" closes as "</cred></b>",
        // which pops the stacks in the right order.
        for (auto tag = tags.rbegin(); tag != tags.rend(); ++tag) {
            if (tag->Closing != 0)
                continue;
            if (mReplayedTags >= kMaxReplayedTags)
                break;
            ++mReplayedTags;
            MAttributeList attributes(tag->Attributes);
            ProcessTag(tag->Name, attributes, 1);
        }
    }
    --mReplayDepth;
}

// Built-in names are tested before the tag sets, so a set named "b" is recorded but not replayed
// by "<b>". The result is false on every path, which lets the parser go on.
bool MSTML::ProcessTag(const MStringT<60>& name, MAttributeList& attributes, char closing)
{
    // Tested before the recording below, so this tag is not itself recorded. An opening one inside
    // a definition starts another set, and recording continues there.
    if (Is(name, "tagset")) {
        if (closing != 0) {
            mDefining = -1;
            return false;
        }
        TagSet& set = mTagSets.emplace_back();
        STMLAttributes::ForEach(attributes,
                                [&](const MStringAndHashT<24>& attributeName, const MStringT<60>& value) {
                                    if (STMLAttributes::Is(attributeName, "name"))
                                        set.Name = value;
                                });
        mDefining = static_cast<int>(mTagSets.size()) - 1;
        return false;
    }
    // During a definition a tag is stored with its attributes and has no effect on the document
    // until the set's name is used.
    if (mDefining >= 0) {
        mTagSets[mDefining].Tags.push_back({name, attributes, closing});
        return false;
    }

    for (const FontTag& tag : kFontTags) {
        if (Is(name, MStringT<60>(tag.Name))) {
            ProcessTextStyle(tag.Font, closing);
            return false;
        }
    }
    for (const ColorTag& tag : kColorTags) {
        if (Is(name, MStringT<60>(tag.Name))) {
            ProcessTextColor(tag.Color, closing, MColor(0, 0, 0, 0));
            return false;
        }
    }
    if (Is(name, "ci")) {
        // A depth and not a switch: in "<ci><ci>x</ci>y" the "y" is still inverted.
        mInversionDepth += closing != 0 ? -1 : 1;
        Restyle();
        return false;
    }
    if (Is(name, "c")) {
        // Counts the colours handled in the callback. A replayed closing tag carries the
        // attributes of its opening tag, so it has already popped there and must not pop a second
        // time below.
        int colours = 0;
        STMLAttributes::ForEach(
            attributes, [&](const MStringAndHashT<24>& attributeName, const MStringT<60>& value) {
                if (!STMLAttributes::Is(attributeName, "color"))
                    return;
                ++colours;
                ProcessTextColor(MStdColor::Text, closing, STMLAttributes::ToColor(value));
            });
        // A plain "</c>" restores the colour before the last "<c>".
        if (closing != 0 && colours == 0)
            ProcessTextColor(MStdColor::Text, closing, MColor(0, 0, 0, 0));
        return false;
    }
    if (Is(name, "alpha")) {
        ProcessTextAlpha(attributes, closing);
        return false;
    }
    for (int i = 0; i < 4; ++i) {
        if (Is(name, MStringT<60>(kAlignmentTags[i]))) {
            ProcessTextHorizontalLayout(static_cast<char>(i), attributes, closing);
            return false;
        }
    }
    if (Is(name, "p")) {
        ProcessParagraph(attributes, closing);
        return false;
    }
    if (Is(name, "header1") || Is(name, "header2")) {
        const MStdFont::Enum font = Is(name, "header1") ? MStdFont::Large1 : MStdFont::Large2;
        // The font is popped before the new paragraphs are made, and on opening pushed after them,
        // so the blank line has the surrounding font. "a<header1>T</header1>b" gives five
        // paragraphs: a, blank, T, blank, b. A header with no paragraph open gets no blank line
        // before it.
        if (closing != 0)
            ProcessTextStyle(font, closing);
        if (closing != 0 || mParagraph != nullptr) {
            // A blank line, then the paragraph that follows.
            ProcessParagraph(attributes, 0);
            ProcessParagraph(attributes, 0);
        }
        if (closing == 0)
            ProcessTextStyle(font, closing);
        return false;
    }
    if (Is(name, "tr")) {
        ProcessTableRow(attributes, closing);
        return false;
    }
    if (Is(name, "td")) {
        ProcessTableCell(attributes, closing);
        return false;
    }
    if (Is(name, "li")) {
        ProcessBullet(attributes, closing);
        return false;
    }
    if (Is(name, "spacer")) {
        ProcessText(MStringT<60>(" "));
        return false;
    }
    const bool isImage = Is(name, "img");
    const bool isLine = Is(name, "hline");
    const bool isRectangle = Is(name, "rectangle");
    const bool isIndicator = Is(name, "indicator");
    // A closing tag of these names passes on to the tag sets, where it has no effect unless a set
    // has that name.
    if (closing == 0 && (isImage || isLine || isRectangle || isIndicator)) {
        if (mContainer == nullptr)
            return false;
        // An image becomes a run within the paragraph and flows with the text, whereas the other
        // three become items of the container beside the paragraphs.
        if (isImage) {
            auto image = std::make_unique<MSTMLImage>();
            image->ProcessAttributes(attributes);
            CreateParagraphWord(std::move(image));
        } else if (isLine) {
            auto line = std::make_unique<MSTMLLine>();
            line->ProcessAttributes(attributes);
            ProcessBlock(std::move(line), true);
        } else if (isRectangle) {
            auto rectangle = std::make_unique<MSTMLRectangle>();
            rectangle->ProcessAttributes(attributes);
            ProcessBlock(std::move(rectangle), false);
        } else {
            auto indicator = std::make_unique<MSTMLIndicator>();
            indicator->ProcessAttributes(attributes);
            ProcessBlock(std::move(indicator), false);
        }
        return false;
    }
    ReplayTagSets(name, closing);
    return false;
}

bool MSTML::ProcessText(const MStringT<60>& text)
{
    if (mContainer == nullptr)
        return false;
    if (mParagraph == nullptr)
        CreateParagraph();
    MStringT<60> piece = text;
    // Whitespace is trimmed while the paragraph has no content yet. The run then stays empty, so
    // in "<p> <b> x" both spaces go. After any text or image the spaces are kept, as in "a<b> b".
    if (mParagraph->Runs.size() == 1 && mParagraph->Runs.front()->Text.IsEmpty())
        piece = WithoutLeadingWhitespace(piece);
    if (!piece.IsEmpty())
        mParagraph->Runs.back()->Text << piece;
    return false;
}

// Probes onward from the key's own slot, wrapping from 63 to 0. Keys 1 and 65 both start at slot
// 1, so the second one goes to slot 2 if that is free. Taking the first free slot on the way is
// what lets FindImage stop at a free one.
bool MSTML::InsertImage(int32_t key, MBitmap* bitmap, MAlphaMask* mask)
{
    ForgetLayouts();
    const int start = ImageSlot(key);
    int free = -1;
    // One round at most: a full set refuses the image instead of probing for ever.
    for (int i = 0; i < kImageSlots; ++i) {
        Image& slot = mImages[(start + i) % kImageSlots];
        if (slot.Key == key) {
            slot = {key, bitmap, mask};
            return true;
        }
        if (slot.Key == -1 && free < 0)
            free = (start + i) % kImageSlots;
    }
    if (free < 0)
        return false;
    mImages[free] = {key, bitmap, mask};
    return true;
}

const MSTML::Image* MSTML::FindImage(int32_t key) const
{
    const int start = ImageSlot(key);
    for (int i = 0; i < kImageSlots; ++i) {
        const Image& slot = mImages[(start + i) % kImageSlots];
        if (slot.Key == key && key != -1)
            return &slot;
        // InsertImage would have used this free slot, so the key can't be further on. This holds
        // because slots are not emptied once filled; removing an image would break the search for
        // keys stored beyond it.
        if (slot.Key == -1)
            return nullptr;
    }
    return nullptr;
}

MSTMLState MSTML::MakeState(MDrawer& drawer, MStdFont::Enum font, MColor colour)
{
    // The text's own colour is the style's for what the document is drawn on.
    return {this, &drawer, font == -1 ? MStdFont::Normal : font,
            colour.Alpha == 0 ? drawer.GetTextColor(MStdColor::Text) : colour, colour.Alpha == 0};
}

// The font's address and line height are both compared, so a font object that changes its height
// is noticed. Converting a fixed length stands in for the drawer's scale. Negative extents given
// by callers mark a dimension that is not part of the question.
MSTML::LayoutKey MSTML::MakeKey(MSTMLState& state, int width, int height)
{
    MFont& font = state.Drawer->GetFont(state.Font);
    return {width, height, &font, font.GetLineHeight(), state.Drawer->ConvertStandardX(1000)};
}

// A default key has a null font, which MakeKey can't produce, so every comparison after this fails
// and the values are computed again.
void MSTML::ForgetLayouts()
{
    mPrepared = {};
    mMeasured = {};
    mNarrowest = {};
    mFitted = {};
}

int MSTML::Prepare(MSTMLState& state, MVector2DT<int> size)
{
    mPrepared = MakeKey(state, size.x, size.y);
    return MSTMLContainer::Prepare(state, size);
}

int MSTML::ComputeMinimalHeight(MSTMLState& state, int width, int& usedWidth)
{
    const LayoutKey key = MakeKey(state, width, -2);
    if (key != mMeasured) {
        mMeasuredHeight = MSTMLContainer::ComputeMinimalHeight(state, width, mMeasuredWidth);
        mMeasured = key;
    }
    // The used width is remembered along with the height, so a caller gets both even when nothing
    // is computed.
    usedWidth = mMeasuredWidth;
    return mMeasuredHeight;
}

int MSTML::ComputeTotallyMinimalWidth(MSTMLState& state)
{
    const LayoutKey key = MakeKey(state, -3, -3);
    if (key != mNarrowest) {
        mNarrowestWidth = MSTMLContainer::ComputeTotallyMinimalWidth(state);
        mNarrowest = key;
    }
    return mNarrowestWidth;
}

// The key holds the size of the rectangle but not its position, so a document that has merely
// moved is painted from the existing layout. Colour and inversion don't cause a new layout either.
void MSTML::Paint(MDrawer& drawer, MRectT<int> rect, char invert, MStdFont::Enum font, MColor colour)
{
    MSTMLState state = MakeState(drawer, font, colour);
    // Nothing edits the items after loading: the heights of the last layout at this size stand.
    if (MakeKey(state, rect.GetWidth(), rect.GetHeight()) != mPrepared)
        Prepare(state, {rect.GetWidth(), rect.GetHeight()});
    PaintItems(state, rect, InvertRect(state, rect, invert, 0, 255));
}

// Halves the range between the widest of the items' minimal widths and the width used without
// wrapping, relying on the height not growing as the width does. With low 40, high 100 and a fit
// from 73 on, it tries 70, 85, 77, 73, 71 and 72 and returns 73. If every width tried is too high,
// low climbs towards high and the unwrapped width is returned.
int MSTML::GetWidth(MDrawer& drawer, int height, MStdFont::Enum font)
{
    if (Items.empty())
        return 0;
    MSTMLState state = MakeState(drawer, font, MColor(0, 0, 0, 0));
    const LayoutKey key = MakeKey(state, -4, height);
    if (key == mFitted)
        return mFittedWidth;
    int low = 0;
    int high = 0;
    for (const auto& item : Items) {
        low = std::max(low, item->ComputeTotallyMinimalWidth(state));
        int used = 0;
        item->ComputeMinimalHeight(state, INT_MAX, used);
        high = std::max(high, used);
    }
    while (high - low > 1) {
        const int middle = low + (high - low) / 2;
        int used = 0;
        // This goes through the remembering override, so the search leaves the last width it tried
        // as the measured one.
        if (ComputeMinimalHeight(state, middle, used) > height)
            low = middle;
        else
            high = middle;
    }
    mFitted = key;
    mFittedWidth = high;
    return high;
}
